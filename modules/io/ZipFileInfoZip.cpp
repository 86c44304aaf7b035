// Zip reading with minizip over an io::InputStream. minizip is C: no exception may
// cross it, so the callbacks record a stream's exception and fail the call, and it
// is thrown again once minizip has returned.
#include <io/ZipFileInfoZip.h>

#include <io/InputStream.h>

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <algorithm>

namespace io {

namespace {

// Bytes reserved for an entry before any is decompressed; beyond this the buffer
// grows with the data actually produced, so a lying header costs no huge allocation.
constexpr uint64_t INITIAL_ENTRY_BUFFER = 16u << 20;
constexpr size_t MIN_GROWTH = 64u << 10;

detail::ArchiveSource* sourceOf(voidpf opaque) { return static_cast<detail::ArchiveSource*>(opaque); }

voidpf ZCALLBACK openFile(voidpf opaque, const char*, int) { return sourceOf(opaque)->stream; }

uLong ZCALLBACK readFile(voidpf opaque, voidpf, void* buffer, uLong size) {
    size_t n = size;
    sourceOf(opaque)->read(buffer, n);
    return static_cast<uLong>(n);
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) { return static_cast<uLong>(-1); }

long ZCALLBACK tellFile(voidpf opaque, voidpf) { return static_cast<long>(sourceOf(opaque)->position); }

long ZCALLBACK seekFile(voidpf opaque, voidpf, uLong offset, int origin) {
    detail::ArchiveSource* s = sourceOf(opaque);
    // minizip passes offsets as unsigned; from the current position or the end they
    // may stand for negative moves.
    long long target;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: target = static_cast<long long>(offset); break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            target = static_cast<long long>(s->position) + static_cast<long>(offset);
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            target = static_cast<long long>(s->size) + static_cast<long>(offset);
            break;
        default: return -1;
    }
    return s->seekTo(target) ? 0 : -1;
}

int ZCALLBACK closeFile(voidpf, voidpf) { return 0; }

// minizip asks after a short read of its headers: report it as an error.
int ZCALLBACK testErrorFile(voidpf, voidpf) { return 1; }

}  // namespace

ZipFileInfoZip::ZipFileInfoZip() = default;

ZipFileInfoZip::~ZipFileInfoZip() { close(); }

void ZipFileInfoZip::close() {
    if (handle_) unzClose(handle_);
    handle_ = nullptr;
    entries_.clear();
    listed_ = false;
}

int ZipFileInfoZip::open(InputStream* in) {
    close();
    source_.attach(in);

    zlib_filefunc_def functions;
    functions.zopen_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell_file = tellFile;
    functions.zseek_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = testErrorFile;
    functions.opaque = &source_;
    handle_ = unzOpen2("stream", &functions);
    source_.rethrow();
    return handle_ ? 0 : 1;
}

int ZipFileInfoZip::getEntryNames(std::vector<std::string>& names) {
    if (!handle_) return UNZ_PARAMERROR;
    if (!listed_) {
        unz_global_info global;
        int err = unzGetGlobalInfo(handle_, &global);
        if (err == UNZ_OK) err = unzGoToFirstFile(handle_);
        std::vector<char> name(65536);  // zip names are at most 65535 bytes
        while (err == UNZ_OK) {
            unz_file_info info;
            err = unzGetCurrentFileInfo(handle_, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
            unz_file_pos pos;
            if (err == UNZ_OK) err = unzGetFilePos(handle_, &pos);
            if (err != UNZ_OK) break;
            Entry e;
            e.name.assign(name.data(), std::min<size_t>(info.size_filename, name.size() - 1));
            e.uncompressedSize = info.uncompressed_size;
            e.compressedSize = info.compressed_size;
            e.isDirectory = !e.name.empty() && e.name.back() == '/';
            e.directoryOffset = pos.pos_in_zip_directory;
            e.fileNumber = pos.num_of_file;
            entries_.push_back(e);
            err = unzGoToNextFile(handle_);
        }
        source_.rethrow();
        if (err != UNZ_END_OF_LIST_OF_FILE) {
            entries_.clear();
            return err;
        }
        listed_ = true;
    }
    names.clear();
    for (const Entry& e : entries_) {
        if (!e.isDirectory) names.push_back(e.name);
    }
    return 0;
}

int ZipFileInfoZip::readEntryBytes(const Entry& entry, std::vector<uint8_t>& out) {
    unz_file_pos pos;
    pos.pos_in_zip_directory = entry.directoryOffset;
    pos.num_of_file = entry.fileNumber;
    int err = unzGoToFilePos(handle_, &pos);
    if (err == UNZ_OK) err = unzOpenCurrentFile(handle_);
    if (err != UNZ_OK) return err;

    const uint64_t declared = entry.uncompressedSize;
    size_t total = 0;
    out.clear();
    // Deflate expands at most about 1032:1, so the compressed size bounds a sane
    // first guess as well.
    out.resize(std::min({declared, INITIAL_ENTRY_BUFFER, entry.compressedSize * 1032 + MIN_GROWTH}));
    for (;;) {
        if (total == out.size()) {
            if (total >= declared) break;
            out.resize(std::min<uint64_t>(declared, std::max(total * 2, MIN_GROWTH)));
        }
        unsigned want = static_cast<unsigned>(std::min<size_t>(out.size() - total, 1u << 30));
        int n = unzReadCurrentFile(handle_, out.data() + total, want);
        if (n < 0) err = n;
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    out.resize(total);
    // Closing checks the CRC once every declared byte was read.
    int closeErr = unzCloseCurrentFile(handle_);
    if (err != UNZ_OK) return err;
    if (closeErr != UNZ_OK) return closeErr;
    return total == declared ? UNZ_OK : UNZ_BADZIPFILE;
}

int ZipFileInfoZip::readEntry(size_t index, std::vector<uint8_t>& out) {
    if (!listed_) {
        std::vector<std::string> names;
        int err = getEntryNames(names);
        if (err != 0) return err;
    }
    for (const Entry& e : entries_) {
        if (e.isDirectory) continue;
        if (index-- == 0) {
            int err = readEntryBytes(e, out);
            source_.rethrow();
            return err;
        }
    }
    return UNZ_PARAMERROR;
}

std::vector<uint8_t> ZipFileInfoZip::readEntry(size_t index) {
    std::vector<uint8_t> out;
    if (readEntry(index, out) != 0) out.clear();
    return out;
}

}  // namespace io

// 7z reading with the LZMA SDK. The SDK is C: exceptions of the stream are kept in
// the input adapter and thrown again once the SDK call has returned.
#include <io/ZipFile7Zip.h>

#include <io/detail/ArchiveSource.h>
#include <lang/Strings.h>

extern "C" {
#include <7z.h>
#include <7zCrc.h>
}

#include <cstdlib>
#include <mutex>

namespace io {

namespace {

// Largest single allocation granted to the 7z reader: sizes come from the archive's
// headers, so a forged header must not make us ask the system for gigabytes.
constexpr size_t MAX_ALLOCATION = size_t(1) << 30;

void* allocate(void*, size_t size) {
    if (size == 0 || size > MAX_ALLOCATION) return nullptr;
    return std::malloc(size);
}

void release(void*, void* address) { std::free(address); }

ISzAlloc allocator = {allocate, release};

// ISeekInStream over an io::InputStream; the vtable is the first member so that the
// SDK's pointer to it is a pointer to the whole adapter.
struct SeekInStream {
    ISeekInStream vt;
    detail::ArchiveSource source;
};

detail::ArchiveSource& sourceOf(void* p) { return static_cast<SeekInStream*>(p)->source; }

SRes readStream(void* p, void* buffer, size_t* size) {
    return sourceOf(p).read(buffer, *size) ? SZ_OK : SZ_ERROR_READ;
}

SRes seekStream(void* p, Int64* pos, ESzSeek origin) {
    detail::ArchiveSource& s = sourceOf(p);
    long long target;
    switch (origin) {
        case SZ_SEEK_CUR: target = static_cast<long long>(s.position) + *pos; break;
        case SZ_SEEK_END: target = static_cast<long long>(s.size) + *pos; break;
        default: target = *pos; break;
    }
    if (!s.seekTo(target)) return SZ_ERROR_READ;
    *pos = target;
    return SZ_OK;
}

std::once_flag crcOnce;

}  // namespace

struct ZipFile7Zip::State {
    SeekInStream input{};
    CLookToRead look;
    CSzArEx db;
    uint32_t blockIndex = 0xFFFFFFFF;
    bool opened = false;

    // Database index of the index-th file that is not a directory, or UINT32_MAX.
    uint32_t fileIndex(size_t index) const {
        for (uint32_t i = 0; i < db.db.NumFiles; ++i) {
            if (db.db.Files[i].IsDir) continue;
            if (index-- == 0) return i;
        }
        return UINT32_MAX;
    }
};

ZipFile7Zip::ZipFile7Zip() : state_(new State()) { SzArEx_Init(&state_->db); }

ZipFile7Zip::~ZipFile7Zip() {
    if (state_->opened) SzArEx_Free(&state_->db, &allocator);
}

int ZipFile7Zip::open(InputStream* in) {
    State& st = *state_;
    if (st.opened) {
        SzArEx_Free(&st.db, &allocator);
        st.opened = false;
    }
    st.blockIndex = 0xFFFFFFFF;
    st.input.vt.Read = readStream;
    st.input.vt.Seek = seekStream;
    st.input.source.attach(in);

    LookToRead_CreateVTable(&st.look, False);
    st.look.realStream = &st.input.vt;
    LookToRead_Init(&st.look);
    std::call_once(crcOnce, [] { CrcGenerateTable(); });
    SzArEx_Init(&st.db);

    SRes result = SzArEx_Open(&st.db, &st.look.s, &allocator, &allocator);
    st.opened = result == SZ_OK;
    // A failed open may leave partial tables behind.
    if (!st.opened) SzArEx_Free(&st.db, &allocator);
    st.input.source.rethrow();
    return result;
}

int ZipFile7Zip::getEntryNames(std::vector<std::string>& names) {
    const CSzArEx& db = state_->db;
    if (!state_->opened) return SZ_ERROR_PARAM;
    std::u16string name;
    for (uint32_t i = 0; i < db.db.NumFiles; ++i) {
        if (db.db.Files[i].IsDir) continue;
        size_t length = SzArEx_GetFileNameUtf16(&db, i, nullptr);
        name.assign(length, u'\0');
        if (length > 0) SzArEx_GetFileNameUtf16(&db, i, reinterpret_cast<UInt16*>(&name[0]));
        while (!name.empty() && name.back() == u'\0') name.pop_back();
        names.push_back(lang::toUTF8(name));
    }
    return 0;
}

int ZipFile7Zip::readEntry(size_t index, std::vector<uint8_t>& out) {
    State& st = *state_;
    if (!st.opened) return SZ_ERROR_PARAM;
    uint32_t file = st.fileIndex(index);
    if (file == UINT32_MAX) return SZ_ERROR_PARAM;
    Byte* buffer = nullptr;
    size_t bufferSize = 0;
    size_t offset = 0;
    size_t size = 0;
    SRes result = SzArEx_Extract(&st.db, &st.look.s, file, &st.blockIndex, &buffer, &bufferSize, &offset,
                                 &size, &allocator, &allocator);
    if (result == SZ_OK) {
        if (size > 0) {
            out.assign(buffer + offset, buffer + offset + size);
        } else {
            out.clear();
        }
    }
    allocator.Free(&allocator, buffer);
    st.input.source.rethrow();
    return result;
}

std::vector<uint8_t> ZipFile7Zip::readEntry(size_t index) {
    std::vector<uint8_t> out;
    if (readEntry(index, out) != 0) out.clear();
    return out;
}

}  // namespace io

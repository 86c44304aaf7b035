// Archive recognition by signature and entry streams.
#include <io/ZipFileInputStream.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFile7Zip.h>
#include <io/ZipFileInfoZip.h>
#include <io/detail/ZipFileLZMA.h>
#include <lang/Format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace io {

namespace {

const uint8_t SIGNATURE_7Z[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
const uint8_t SIGNATURE_ZIP[] = {0x50, 0x4B, 0x03, 0x04};
// The longest of the three, so it sizes Head::bytes, while the four zip bytes are the least that
// Head reads.
const uint8_t SIGNATURE_LZMA[] = {0x89, 0x4C, 0x5A, 0x4D, 0x41, 0x0D, 0x0A, 0x1A, 0x0A};

// The stream's next bytes, read once for all signatures (none when the stream holds
// fewer than the shortest); the position is kept, also when the read throws.
struct Head {
    uint8_t bytes[sizeof SIGNATURE_LZMA];
    size_t size = 0;

    explicit Head(InputStream* in) {
        // At most 9 bytes: a stream with 6 left can yield size 6, enough for the 7z and zip tests
        // but not for the LZMA one.
        const size_t want = std::min(in->available(), sizeof bytes);
        if (want < sizeof SIGNATURE_ZIP) return;
        const size_t start = in->tell();
        try {
            size = in->read(bytes, want);
        } catch (...) {
            in->seek(static_cast<long>(start), 0);
            throw;
        }
        in->seek(static_cast<long>(start), 0);
    }

    // The length is tested first because the bytes beyond size are uninitialised; with size 0 no
    // signature matches.
    bool startsWith(const uint8_t* signature, size_t length) const {
        return size >= length && std::memcmp(bytes, signature, length) == 0;
    }
};

}  // namespace

ZipFileInputStream::ZipFileInputStream(InputStream* in) {
    // Leaves the stream at the signature again, which open() below needs since it takes the
    // current position as the archive's start.
    const Head head(in);
    if (head.startsWith(SIGNATURE_7Z, sizeof SIGNATURE_7Z)) {
        impl_.reset(new ZipFile7Zip());
    } else if (head.startsWith(SIGNATURE_ZIP, sizeof SIGNATURE_ZIP)) {
        impl_.reset(new ZipFileInfoZip());
    } else if (head.startsWith(SIGNATURE_LZMA, sizeof SIGNATURE_LZMA)) {
        impl_.reset(new detail::ZipFileLZMA());
    } else {
        throw IOException(lang::Format("Unrecognized compressed archive: {0}", in->name()));
    }
    // Names are listed only once the archive is open. A nonzero code of either step becomes the
    // exception's error number, and impl_ is freed as the constructor unwinds.
    int result = impl_->open(in);
    if (result == 0) result = impl_->getEntryNames(names_);
    if (result != 0) throw IOException(lang::Format("Failed to open zip file (error:{0})", result));
}

ZipFileInputStream::~ZipFileInputStream() = default;

ZipEntryInputStream* ZipFileInputStream::openEntry(size_t index) {
    if (index >= names_.size()) {
        throw IOException(lang::Format("Archive entry index {0} out of range ({1} entries)", index,
                                       names_.size()));
    }
    std::vector<uint8_t> bytes;
    // For a zip, names_ leaves out directories and readEntry() skips them likewise: with "a/",
    // "a/x" and "b", index 1 reads "b".
    int result = impl_->readEntry(index, bytes);
    if (result != 0) {
        throw IOException(
            lang::Format("Failed to read archive entry {0} (error:{1})", names_[index], result));
    }
    return new ZipEntryInputStream(names_[index], std::move(bytes));
}

}  // namespace io

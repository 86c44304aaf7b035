// Single-entry archive over the LZMA container.
#include <io/detail/ZipFileLZMA.h>

#include <io/ByteArrayOutputStream.h>
#include <io/InputStream.h>
#include <io/LZMA.h>

#include <utility>

namespace io {
namespace detail {

namespace {

// Refuses (writes nothing of) a chunk that would take the content past its bound.
class BoundedOutputStream : public ByteArrayOutputStream {
public:
    BoundedOutputStream(size_t capacity, size_t limit) : ByteArrayOutputStream(capacity), limit_(limit) {}
    size_t write(const void* data, size_t n) override {
        if (n > limit_ - buffer().size()) return 0;
        return ByteArrayOutputStream::write(data, n);
    }

private:
    size_t limit_;
};

}  // namespace

ZipFileLZMA::ZipFileLZMA() = default;
ZipFileLZMA::~ZipFileLZMA() = default;

int ZipFileLZMA::open(InputStream* in) {
    content_.clear();
    name_ = in->name();
    BoundedOutputStream out(4096, MAX_CONTENT);
    LZMA::decompress(in, &out);
    content_ = std::move(out.buffer());
    return 0;
}

int ZipFileLZMA::getEntryNames(std::vector<std::string>& names) {
    names.push_back(name_);
    return 0;
}

int ZipFileLZMA::readEntry(size_t, std::vector<uint8_t>& out) {
    out = content_;
    return 0;
}

std::vector<uint8_t> ZipFileLZMA::readEntry(size_t) { return content_; }

}  // namespace detail
}  // namespace io

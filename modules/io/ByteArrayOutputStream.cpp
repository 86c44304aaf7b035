/*
 * Collects written bytes at the end of a growing vector; a write may move them, which invalidates
 * earlier pointers into buffer().
 */
#include <io/ByteArrayOutputStream.h>

namespace io {

ByteArrayOutputStream::ByteArrayOutputStream(size_t capacity) { buffer_.reserve(capacity); }

ByteArrayOutputStream::~ByteArrayOutputStream() = default;

size_t ByteArrayOutputStream::write(const void* data, size_t n) {
    if (n) {
        const auto* p = static_cast<const uint8_t*>(data);
        buffer_.insert(buffer_.end(), p, p + n);
    }
    return n;
}

}  // namespace io

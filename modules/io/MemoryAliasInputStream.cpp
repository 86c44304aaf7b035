/*
 * Keeps a borrowed pointer, a length and a position, and leaves the cursor arithmetic to the
 * detail::mem functions. Null data always gets size 0, whatever length was passed.
 */
#include <io/MemoryAliasInputStream.h>

#include <io/detail/MemoryCursor.h>

namespace io {

MemoryAliasInputStream::MemoryAliasInputStream(const void* data, size_t size, const std::string& name)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), name_(name) {}

MemoryAliasInputStream::~MemoryAliasInputStream() = default;

void MemoryAliasInputStream::setData(const void* data, size_t size) {
    data_ = static_cast<const uint8_t*>(data);
    size_ = data ? size : 0;
    position_ = 0;
}

size_t MemoryAliasInputStream::read(void* buffer, size_t n) {
    return detail::memRead(data_, size_, position_, buffer, n);
}

size_t MemoryAliasInputStream::skip(size_t n) { return detail::memSkip(size_, position_, n); }

bool MemoryAliasInputStream::seek(long offset, int whence) {
    return detail::memSeek(size_, position_, offset, whence);
}

// The position comes first here, unlike in the calls above; both are size_t, so a swap would still
// compile.
size_t MemoryAliasInputStream::available() { return detail::memRemaining(position_, size_); }

std::string MemoryAliasInputStream::name() { return name_.empty() ? "MemoryAliasInputStream" : name_; }

}  // namespace io

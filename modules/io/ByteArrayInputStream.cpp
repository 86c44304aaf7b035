/*
 * Serves reads from an owned byte vector through one position, leaving the arithmetic on both to
 * the cursor helpers in detail. Replacing the content with setData also rewinds, and pointers
 * taken from data() before that may no longer be valid.
 */
#include <io/ByteArrayInputStream.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <io/detail/MemoryCursor.h>

namespace io {

ByteArrayInputStream::ByteArrayInputStream() = default;

ByteArrayInputStream::ByteArrayInputStream(const void* data, size_t size) : data_(size) {
    if (data && size) std::memcpy(data_.data(), data, size);
}

ByteArrayInputStream::ByteArrayInputStream(std::vector<uint8_t>&& data) : data_(std::move(data)) {}

ByteArrayInputStream::~ByteArrayInputStream() = default;

void ByteArrayInputStream::setData(const void* data, size_t size) {
    const auto* src = static_cast<const uint8_t*>(data);
    if (src && src >= data_.data() && src < data_.data() + data_.size()) {
        // The source lies in our own content, which resizing may move.
        std::vector<uint8_t> copy(size);
        // Capped at the bytes between src and the end of the old content: with 10 bytes held, src
        // at offset 6 and size 8, 4 bytes are copied and the last 4 stay zero.
        std::memcpy(copy.data(), src, std::min(size, static_cast<size_t>(data_.data() + data_.size() - src)));
        data_.swap(copy);
    } else {
        // Keeps the leading old bytes, so a null data changes only the length.
        data_.resize(size);
        if (src && size) std::memcpy(data_.data(), src, size);
    }
    position_ = 0;
}

size_t ByteArrayInputStream::read(void* buffer, size_t n) {
    return detail::memRead(data_.data(), data_.size(), position_, buffer, n);
}

size_t ByteArrayInputStream::skip(size_t n) { return detail::memSkip(data_.size(), position_, n); }

bool ByteArrayInputStream::seek(long offset, int whence) {
    return detail::memSeek(data_.size(), position_, offset, whence);
}

size_t ByteArrayInputStream::available() { return detail::memRemaining(position_, data_.size()); }

std::string ByteArrayInputStream::name() { return name_.empty() ? "ByteArrayInputStream" : name_; }

}  // namespace io

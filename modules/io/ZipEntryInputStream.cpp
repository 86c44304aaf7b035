// Archive entry stream.
#include <io/ZipEntryInputStream.h>

#include <utility>

namespace io {

// The base stream takes over the bytes by move, so callers must not count on their vector's
// contents afterwards.
ZipEntryInputStream::ZipEntryInputStream(const std::string& entryName, std::vector<uint8_t>&& bytes)
    : ByteArrayInputStream(std::move(bytes)), entryName_(entryName) {}

ZipEntryInputStream::~ZipEntryInputStream() = default;

}  // namespace io

#include <io/MemoryInputStream.h>

namespace io {

// The alias base is built before bytes_, so it is pointed at the vector afterwards.
MemoryInputStream::MemoryInputStream(size_t size, const std::string& name)
    : MemoryAliasInputStream(nullptr, 0, name), bytes_(size) {
    setData(bytes_.data(), bytes_.size());
}

MemoryInputStream::~MemoryInputStream() = default;

}  // namespace io

// Memory input stream that owns its bytes. The owner fills bytes(); when it
// replaces the vector's content (so its storage may move) it calls
// setData(bytes().data(), bytes().size()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/MemoryAliasInputStream.h>

namespace io {

class MemoryInputStream : public MemoryAliasInputStream {
public:
    // size zero bytes, aliased from position 0.
    explicit MemoryInputStream(size_t size, const std::string& name = std::string());
    ~MemoryInputStream() override;

    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace io

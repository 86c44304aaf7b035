// Input stream over memory it does not own: the caller keeps the bytes alive and
// unchanged for as long as the stream reads them.
#pragma once

#include <cstdint>
#include <string>

#include <io/InputStream.h>

namespace io {

class MemoryAliasInputStream : public InputStream {
public:
    MemoryAliasInputStream(const void* data, size_t size, const std::string& name = std::string());
    ~MemoryAliasInputStream() override;

    // Replaces the aliased bytes and rewinds to 0.
    void setData(const void* data, size_t size);
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    size_t read(void* buffer, size_t n) override;
    size_t skip(size_t n) override;
    // Positions past the end are allowed; before the start fails.
    bool seek(long offset, int whence) override;
    size_t tell() override { return position_; }
    size_t available() override;
    std::string name() override;

private:
    const uint8_t* data_;
    size_t size_;
    std::string name_;
    size_t position_ = 0;
};

}  // namespace io

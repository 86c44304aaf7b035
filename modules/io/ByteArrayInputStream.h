// Input stream over an owned byte vector; base of the archive entry streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/InputStream.h>

namespace io {

class ByteArrayInputStream : public InputStream {
public:
    ByteArrayInputStream();
    // Copies size bytes; a null data gives size zero bytes.
    ByteArrayInputStream(const void* data, size_t size);
    // Takes the vector's bytes without copying.
    explicit ByteArrayInputStream(std::vector<uint8_t>&& data);
    ~ByteArrayInputStream() override;

    // Resizes the content to size bytes (new bytes zero), copies data when it is
    // not null, and rewinds to 0.
    void setData(const void* data, size_t size);
    const uint8_t* data() const { return data_.data(); }
    size_t size() const { return data_.size(); }

    size_t read(void* buffer, size_t n) override;
    size_t skip(size_t n) override;
    // Positions past the end are allowed (nothing is left to read there); a
    // position before the start fails and keeps the current one.
    bool seek(long offset, int whence) override;
    size_t tell() override { return position_; }
    size_t available() override;
    std::string name() override;

    // The name answered by name(); empty gives the class name.
    void setName(const std::string& name) { name_ = name; }

private:
    std::vector<uint8_t> data_;
    std::string name_;
    size_t position_ = 0;
};

}  // namespace io

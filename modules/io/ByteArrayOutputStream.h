// Output stream that appends everything written to an owned byte vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/OutputStream.h>

namespace io {

class ByteArrayOutputStream : public OutputStream {
public:
    // An empty vector with capacity bytes reserved.
    explicit ByteArrayOutputStream(size_t capacity = 0);
    ~ByteArrayOutputStream() override;

    // Appends the n bytes; returns n.
    size_t write(const void* data, size_t n) override;
    std::string name() override { return "ByteArrayOutputStream"; }

    // Empties the vector and keeps its capacity.
    void clear() { buffer_.clear(); }
    // The bytes written so far.
    std::vector<uint8_t>& buffer() { return buffer_; }

private:
    std::vector<uint8_t> buffer_;
};

}  // namespace io

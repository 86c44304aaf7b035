// Typed reads of big-endian data: the interface that io::DataInputStream implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace io {

class DataInput {
public:
    virtual ~DataInput() = default;

    virtual size_t skip(size_t n) = 0;
    virtual size_t read(void* buffer, size_t n) = 0;
    // Exactly n bytes or io::IOException.
    virtual size_t readFully(void* buffer, size_t n) = 0;
    virtual bool readBoolean() = 0;
    // One byte, 0 to 255.
    virtual int readByte() = 0;
    // One byte, -128 to 127.
    virtual int readChar() = 0;
    // length raw bytes, not converted.
    virtual std::string readString(size_t length) = 0;
    virtual double readDouble() = 0;
    virtual float readFloat() = 0;
    virtual int32_t readInt() = 0;
    virtual int16_t readShort() = 0;
    // A signed 16-bit length, then that many raw bytes (not decoded).
    virtual std::string readUTF() = 0;
    // As readUTF() into buffer with a NUL after the bytes; returns the length.
    virtual size_t readUTF(char* buffer, size_t size) = 0;
};

}  // namespace io

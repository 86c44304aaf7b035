// Reads big-endian typed values from another input stream. Every typed read takes
// its bytes in one readFully call; nothing is buffered, so a caller may go on
// reading after catching a failure.
#pragma once

#include <io/DataInput.h>
#include <io/InputStream.h>

namespace io {

class DataInputStream : public InputStream, public DataInput {
public:
    // Reads from a stream owned elsewhere, which must outlive the reader.
    explicit DataInputStream(InputStream* in);
    // Keeps a reference to in.
    explicit DataInputStream(const lang::Ptr<InputStream>& in);
    ~DataInputStream() override;

    size_t read(void* buffer, size_t n) override;
    size_t skip(size_t n) override;
    bool seek(long offset, int whence) override;
    size_t tell() override;

    // One read of the wrapped stream; fewer than n bytes throws
    // "Unexpected end of file in {0}." (the bytes read stay consumed).
    size_t readFully(void* buffer, size_t n) override;
    bool readBoolean() override;
    int readByte() override;
    int readChar() override;
    std::string readString(size_t length) override;
    double readDouble() override;
    float readFloat() override;
    int32_t readInt() override;
    int16_t readShort() override;
    std::string readUTF() override;
    size_t readUTF(char* buffer, size_t size) override;
};

}  // namespace io

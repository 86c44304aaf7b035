// The walk over the engine's chunked data files: a big-endian 8-byte header (magic,
// data size) and chunks of id, size and body up to the end of the stream. Readers
// take the chunks they know field by field and skip the others by their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <io/DataInputStream.h>

namespace io {
class InputStream;
}

namespace game {

// Four ASCII characters as a big-endian word, the first most significant.
constexpr uint32_t fourCC(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}

class ChunkReader {
public:
    static constexpr uint32_t MAGIC_VX4T = fourCC("VX4T");
    static constexpr uint32_t MAGIC_WXEL = fourCC("WXEL");

    // Reads from in, which must outlive the reader; messages name the stream.
    explicit ChunkReader(io::InputStream* in);

    uint32_t readMagic() { return static_cast<uint32_t>(data_.readInt()); }
    // Reads the data size; one greater than the bytes left throws io::IOException
    // with malformedPattern ("Malformed VX4T file: {0}") and the stream's name.
    void readDataSize(const char* malformedPattern);

    // The next chunk header; false when the stream has no bytes left.
    bool nextChunk();
    uint32_t id() const { return id_; }
    uint32_t size() const { return size_; }
    // Skips the body of a chunk that is not read.
    void skipChunk();
    // Returned by readVersion for a body too short to hold a version.
    static constexpr int NO_VERSION = -0x10000;

    // The int16 version at the start of a versioned body. A chunk whose size is
    // below 2 holds no version: nothing is read (the next chunk's header stays where
    // its size says) and NO_VERSION, which no reader supports, is returned.
    int readVersion();
    // Skips the rest of a versioned body after readVersion.
    void skipAfterVersion();

    // An int16 length and that many bytes. A negative length throws "Invalid UTF-8
    // data in {0}."; a length beyond the bytes left throws the end-of-file error
    // before anything is allocated.
    std::string readString();

    io::DataInputStream& data() { return data_; }
    std::string name() { return data_.name(); }

private:
    void skip(uint64_t n);

    io::InputStream* in_;
    io::DataInputStream data_;
    uint32_t id_ = 0;
    uint32_t size_ = 0;
    // Bytes of the current body read by readVersion (0 or 2).
    uint32_t versionBytes_ = 0;
};

}  // namespace game

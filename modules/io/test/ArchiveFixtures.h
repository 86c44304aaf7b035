// Test fixtures for the archive readers, made at run time: zips written here byte by
// byte (so tests can damage any field), 7z and .lzma data from the installed tools.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>

#include "TempDir.h"

namespace archivetest {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A memory stream with a name, whose reads can be made to throw.
class TestStream : public io::ByteArrayInputStream {
public:
    TestStream(const Bytes& bytes, const std::string& name = "test.bin")
        : io::ByteArrayInputStream(bytes.data(), bytes.size()) {
        setName(name);
    }
    size_t read(void* buffer, size_t n) override {
        if (failReads) throw io::IOException("disk gone");
        ++reads;
        return io::ByteArrayInputStream::read(buffer, n);
    }
    bool failReads = false;
    int reads = 0;
};

struct ZipItem {
    std::string name;
    std::string data;
    bool deflate;
};

inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline std::string deflateRaw(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Offsets of one entry inside a zip made by makeZip.
struct ZipLayout {
    std::vector<size_t> dataOffset;        // first byte of each entry's stored data
    std::vector<size_t> centralSizeField;  // the uncompressed-size field in the central directory
    size_t centralOffset = 0;
};

inline Bytes makeZip(const std::vector<ZipItem>& items, ZipLayout* layout = nullptr) {
    Bytes zip, central;
    ZipLayout l;
    for (const ZipItem& it : items) {
        std::string stored = it.deflate ? deflateRaw(it.data) : it.data;
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size()));
        uint32_t offset = static_cast<uint32_t>(zip.size());
        auto header = [&](Bytes& b, bool centralEntry) {
            put32(b, centralEntry ? 0x02014b50 : 0x04034b50);
            if (centralEntry) put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, it.deflate ? 8 : 0);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, crc);
            put32(b, static_cast<uint32_t>(stored.size()));
            if (centralEntry) l.centralSizeField.push_back(b.size());
            put32(b, static_cast<uint32_t>(it.data.size()));
            put16(b, static_cast<uint32_t>(it.name.size()));
            put16(b, 0);
            if (centralEntry) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b.insert(b.end(), it.name.begin(), it.name.end());
        };
        header(zip, false);
        l.dataOffset.push_back(zip.size());
        zip.insert(zip.end(), stored.begin(), stored.end());
        header(central, true);
    }
    l.centralOffset = zip.size();
    for (size_t& f : l.centralSizeField) f += l.centralOffset;
    zip.insert(zip.end(), central.begin(), central.end());
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<uint32_t>(items.size()));
    put16(zip, static_cast<uint32_t>(items.size()));
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, static_cast<uint32_t>(l.centralOffset));
    put16(zip, 0);
    if (layout) *layout = l;
    return zip;
}

// Runs a shell command in dir; true when it exits with 0.
inline bool run(const std::string& dir, const std::string& command) {
    std::string line = "cd '" + dir + "' && (" + command + ") >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

inline bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline Bytes readBytes(const std::string& path) { return bytesOf(iotest::readFile(path)); }

// The classic .lzma stream of data (size field all bits set, end marker), from xz.
inline Bytes lzmaAlone(const std::string& data) {
    iotest::TempDir dir;
    iotest::writeFile(dir / "in", data);
    if (!run(dir.path, "xz --format=lzma -c in > out.lzma")) return Bytes();
    return readBytes(dir / "out.lzma");
}

inline const Bytes& containerSignature() {
    static const Bytes s = {0x89, 0x4C, 0x5A, 0x4D, 0x41, 0x0D, 0x0A, 0x1A, 0x0A};
    return s;
}

// The engine's container around a classic .lzma stream.
inline Bytes lzmaContainer(const Bytes& alone) {
    Bytes c = containerSignature();
    c.insert(c.end(), alone.begin(), alone.end());
    return c;
}

// Sets the container's 64-bit size field.
inline void setContainerSize(Bytes& c, uint64_t size) {
    for (int i = 0; i < 8; ++i) c[9 + 5 + i] = uint8_t(size >> (8 * i));
}

// Data that compresses but is not trivial.
inline std::string sampleText(size_t n) {
    std::string s;
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "word" + std::to_string((x >> 16) % 97) + (x & 1 ? " " : "\n");
    }
    s.resize(n);
    return s;
}

}  // namespace archivetest

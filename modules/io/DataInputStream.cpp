/*
 * Turns the bytes of a wrapped stream into typed big-endian values. Raw calls go straight to the
 * target and typed reads go through readFully, so both move the target's one position. A value
 * made of several reads, such as UTF text behind its length, can fail halfway with its first part
 * already consumed.
 */
#include <io/DataInputStream.h>

#include <cstring>

#include <io/IOException.h>

namespace io {

namespace {

// Big-endian bytes to a native unsigned value.
template <size_t N>
uint64_t bigEndian(const uint8_t (&b)[N]) {
    // Each step moves the earlier bytes up one place: 01 02 gives 0x01, then 0x0102 = 258,
    // whatever the host's byte order.
    uint64_t v = 0;
    for (size_t i = 0; i < N; ++i) v = (v << 8) | b[i];
    return v;
}

// The signed 16-bit length in front of UTF data; a negative one is refused.
size_t utfLength(DataInputStream& in) {
    int16_t length = in.readShort();
    if (length < 0) throw IOException(lang::Format("Invalid UTF-8 data in {0}.", in.name()));
    return static_cast<size_t>(length);
}

}  // namespace

DataInputStream::DataInputStream(InputStream* in) : InputStream(in) {}

DataInputStream::DataInputStream(const lang::Ptr<InputStream>& in) : InputStream(in) {}

DataInputStream::~DataInputStream() = default;

size_t DataInputStream::read(void* buffer, size_t n) { return getTarget()->read(buffer, n); }
size_t DataInputStream::skip(size_t n) { return getTarget()->skip(n); }
bool DataInputStream::seek(long offset, int whence) { return getTarget()->seek(offset, whence); }
size_t DataInputStream::tell() { return getTarget()->tell(); }

size_t DataInputStream::readFully(void* buffer, size_t n) {
    if (read(buffer, n) != n) throw IOException(lang::Format("Unexpected end of file in {0}.", name()));
    return n;
}

bool DataInputStream::readBoolean() {
    uint8_t b;
    readFully(&b, 1);
    return b != 0;
}

int DataInputStream::readByte() {
    uint8_t b;
    readFully(&b, 1);
    return b;
}

int DataInputStream::readChar() {
    uint8_t b;
    readFully(&b, 1);
    // The cast carries the sign: 0xFF comes back as -1, where readByte gives 255.
    return static_cast<int8_t>(b);
}

std::string DataInputStream::readString(size_t length) {
    if (length == 0) return std::string();
    std::string s(length, '\0');
    readFully(&s[0], length);
    return s;
}

double DataInputStream::readDouble() {
    uint8_t b[8];
    readFully(b, 8);
    uint64_t bits = bigEndian(b);
    double d;
    // Copies the bit pattern; a numeric cast would convert the integer's value instead.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float DataInputStream::readFloat() {
    uint8_t b[4];
    readFully(b, 4);
    uint32_t bits = static_cast<uint32_t>(bigEndian(b));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t DataInputStream::readInt() {
    uint8_t b[4];
    readFully(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(bigEndian(b)));
}

int16_t DataInputStream::readShort() {
    uint8_t b[2];
    readFully(b, 2);
    return static_cast<int16_t>(static_cast<uint16_t>(bigEndian(b)));
}

std::string DataInputStream::readUTF() { return readString(utfLength(*this)); }

size_t DataInputStream::readUTF(char* buffer, size_t size) {
    const size_t n = utfLength(*this);
    // The NUL needs a place too, so a size of 5 takes at most 4 bytes. On refusal the two length
    // bytes are consumed, the text is not, and buffer is untouched.
    if (n >= size) {
        throw IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, name()));
    }
    size_t got = readFully(buffer, n);
    buffer[n] = '\0';
    return got;
}

}  // namespace io

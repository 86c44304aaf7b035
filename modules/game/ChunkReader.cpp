/*
 * Walks a stream chunk by chunk, remembering the current chunk's size and how much of its version
 * was read, so a caller can step over the rest. nextChunk expects the previous body to be fully
 * consumed.
 */
#include <game/ChunkReader.h>

#include <io/IOException.h>

namespace game {

ChunkReader::ChunkReader(io::InputStream* in) : in_(in), data_(in) {}

void ChunkReader::readDataSize(const char* malformedPattern) {
    const uint32_t dataSize = static_cast<uint32_t>(data_.readInt());
    // Compared as 32-bit values: a stream of 4 GiB or more counts modulo 2^32.
    if (dataSize > static_cast<uint32_t>(in_->available()))
        throw io::IOException(lang::Format(malformedPattern, data_.name()));
}

bool ChunkReader::nextChunk() {
    if (in_->available() == 0) return false;
    id_ = static_cast<uint32_t>(data_.readInt());
    size_ = static_cast<uint32_t>(data_.readInt());
    versionBytes_ = 0;
    return true;
}

void ChunkReader::skip(uint64_t n) {
    // The stream stops at its end; the walk then ends there.
    data_.skip(static_cast<size_t>(n));
}

void ChunkReader::skipChunk() { skip(size_); }

int ChunkReader::readVersion() {
    if (size_ < 2) {
        versionBytes_ = 0;
        return NO_VERSION;
    }
    versionBytes_ = 2;
    return data_.readShort();
}

// With size 10 and a version read, 8 bytes are skipped; with size 1 readVersion took nothing, so
// the subtraction cannot wrap.
void ChunkReader::skipAfterVersion() { skip(size_ - versionBytes_); }

std::string ChunkReader::readString() {
    const int16_t length = data_.readShort();
    // Tested before the cast below, which would turn -1 into a huge size.
    if (length < 0) throw io::IOException(lang::Format("Invalid UTF-8 data in {0}.", data_.name()));
    if (static_cast<size_t>(length) > in_->available())
        throw io::IOException(lang::Format("Unexpected end of file in {0}.", data_.name()));
    return data_.readString(static_cast<size_t>(length));
}

}  // namespace game

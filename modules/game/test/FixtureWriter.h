// Writes the engine's chunk files for tests and fuzz seeds: big-endian ints, shorts,
// floats, booleans and length-prefixed strings, chunks with their sizes, and the
// sprite-sheet and composite chunk bodies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gametest {

class Bytes {
public:
    Bytes& u32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) data_.push_back(static_cast<char>((v >> s) & 0xFF));
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Bytes& i16(int v) {
        data_.push_back(static_cast<char>((v >> 8) & 0xFF));
        data_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& boolean(bool v) {
        data_.push_back(v ? 1 : 0);
        return *this;
    }
    // An int16 length, then the bytes.
    Bytes& str(const std::string& s) {
        i16(static_cast<int>(s.size()));
        return raw(s);
    }
    Bytes& raw(const std::string& s) {
        data_ += s;
        return *this;
    }
    // Four ASCII characters, first first.
    Bytes& id(const char* fourCC) { return raw(std::string(fourCC, 4)); }

    const std::string& str() const { return data_; }
    operator const std::string&() const { return data_; }

private:
    std::string data_;
};

// id, body size, body.
inline std::string chunk(const char* id, const std::string& body) {
    return Bytes().id(id).u32(static_cast<uint32_t>(body.size())).raw(body);
}

// magic, data size (the true size unless given), the chunks.
inline std::string chunkFile(const char* magic, const std::vector<std::string>& chunks, int64_t dataSize = -1) {
    std::string body;
    for (const std::string& c : chunks) body += c;
    return Bytes().id(magic).u32(static_cast<uint32_t>(dataSize < 0 ? body.size() : dataSize)).raw(body);
}

struct SpriteRecord {
    std::string name;
    int x, y, width, height, pivotX, pivotY;
};

// A "SPRT" chunk (version 1 unless given).
inline std::string sprtChunk(const std::string& imageName, const std::vector<SpriteRecord>& sprites,
                             int version = 1) {
    Bytes b;
    b.i16(version).str(imageName).i16(static_cast<int>(sprites.size()));
    for (const SpriteRecord& s : sprites)
        b.str(s.name).i16(s.x).i16(s.y).i16(s.width).i16(s.height).i16(s.pivotX).i16(s.pivotY);
    return chunk("SPRT", b);
}

struct PartRecord {
    std::string sprite;
    int x, y;
};

struct CompoRecord {
    std::string name;
    std::vector<PartRecord> parts;
    // Written in version 2 only: a string and two int16 each.
    std::vector<PartRecord> extras;
};

// A "COMP" chunk of a "VX4T" file, version 1 or 2 (or any other, same layout as 2).
inline std::string compChunk(const std::vector<CompoRecord>& compos, int version = 1) {
    Bytes b;
    b.i16(version).i16(static_cast<int>(compos.size()));
    for (const CompoRecord& c : compos) {
        b.str(c.name).i16(static_cast<int>(c.parts.size()));
        for (const PartRecord& p : c.parts) b.str(p.sprite).i16(p.x).i16(p.y);
        if (version != 1) {
            b.i16(static_cast<int>(c.extras.size()));
            for (const PartRecord& e : c.extras) b.str(e.sprite).i16(e.x).i16(e.y);
        }
    }
    return chunk("COMP", b);
}

struct WxelPart {
    std::string sprite, instanceId;
    int x, y;
    float scaleX, scaleY, angleDegrees;
    bool flipX, flipY;
};

struct WxelCompo {
    std::string name;
    std::vector<WxelPart> parts;
};

// A "COMP" chunk of a "WXEL" file.
inline std::string wxelCompChunk(const std::vector<WxelCompo>& compos, int version = 1) {
    Bytes b;
    b.i16(version).i16(static_cast<int>(compos.size()));
    for (const WxelCompo& c : compos) {
        b.str(c.name).i16(static_cast<int>(c.parts.size()));
        for (const WxelPart& p : c.parts)
            b.str(p.sprite).str(p.instanceId).i16(p.x).i16(p.y).f32(p.scaleX).f32(p.scaleY).f32(p.angleDegrees)
                .boolean(p.flipX).boolean(p.flipY);
    }
    return chunk("COMP", b);
}

}  // namespace gametest

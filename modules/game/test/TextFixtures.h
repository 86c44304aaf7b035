// Builders of text-group files (chunked and flat layouts) and bitmap-font chunk
// bodies for the tests and the fuzz seeds.
#pragma once

#include <string>
#include <vector>

#include "FixtureWriter.h"

namespace gametest {

using Strings = std::vector<std::string>;

inline std::string counted(const Strings& list) {
    Bytes b;
    b.i16(static_cast<int>(list.size()));
    for (const std::string& s : list) b.str(s);
    return b;
}

inline std::string strings(const Strings& list) {
    Bytes b;
    for (const std::string& s : list) b.str(s);
    return b;
}

// A "TEXT" chunk whose sub-chunks follow it to the end of the file.
inline std::string textHeader(int version = 1) { return Bytes().id("TEXT").u32(2).i16(version); }
inline std::string ldat(const Strings& languages) { return chunk("LDAT", counted(languages)); }
inline std::string lids(const Strings& keys) { return chunk("LIDS", counted(keys)); }
inline std::string txgp(const Strings& texts) { return chunk("TXGP", strings(texts)); }

// The chunked layout: header, a TEXT chunk and its sub-chunks.
inline std::string chunkedTexts(const std::vector<std::string>& subChunks, int version = 1) {
    std::vector<std::string> parts{textHeader(version)};
    parts.insert(parts.end(), subChunks.begin(), subChunks.end());
    return chunkFile("VX4T", parts);
}

// The flat layout: one unused byte, the language block, keys, offsets and texts.
inline std::string flatTexts(const Strings& languages, const Strings& keys, const std::vector<Strings>& texts) {
    std::string block = Bytes().raw(std::string(1, static_cast<char>(languages.size()))).raw(strings(languages));
    Bytes b;
    b.raw(std::string(1, '\x01')).i32(static_cast<int32_t>(block.size())).raw(block).raw(counted(keys));
    // Offset of language i: bytes from the end of its own int32 to its first text.
    std::vector<std::string> bodies;
    for (const Strings& t : texts) bodies.push_back(strings(t));
    for (size_t i = 0; i < texts.size(); ++i) {
        size_t offset = 4 * (texts.size() - 1 - i);
        for (size_t j = 0; j < i; ++j) offset += bodies[j].size();
        b.i32(static_cast<int32_t>(offset));
    }
    for (const std::string& body : bodies) b.raw(body);
    return b;
}

struct GlyphRecord {
    int codePoint, x, y, width, height, baseline;
};

inline std::string fontChunk(int version, const std::string& image, int leading, int tracking,
                             const std::vector<GlyphRecord>& glyphs) {
    Bytes b;
    b.i16(version).str(image).i16(leading).i16(tracking).i16(static_cast<int>(glyphs.size()));
    for (const GlyphRecord& g : glyphs) {
        if (version == 1) b.i16(g.codePoint);
        else b.i32(g.codePoint);
        b.i16(g.x).i16(g.y).i16(g.width).i16(g.height).i16(g.baseline);
    }
    return chunk("FONT", b);
}

}  // namespace gametest

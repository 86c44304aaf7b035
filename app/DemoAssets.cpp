// Writes the sample game's generated data into the data folder of an assembled
// bundle: the menu's shapes as a sprite sheet (menu.png and its JSON), the
// texture of the level's stone blocks (pattern.png and its JSON), a bitmap
// font of the title (its glyph image rendered from DejaVu Sans Bold with FreeType
// and its ".font.json"), the text group file of the menu's texts, a short
// click as a WAV file, and (DemoLevelArt.cpp) the level's sprite sheet, the
// launch post's composite and the game's sounds. Run at build time:
//   plumora_demo_assets <bundle data folder> <texts file> [<local cloud content folder>]
// With the third folder it also writes there the image the local cloud serves as
// the sample's cross-promotion ad (crosspromo.png, DemoAssetsPromo.cpp).
// The texts file holds a first line "key<TAB>language<TAB>language..." and then
// one line per key with its text in each language, tab-separated.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "DemoArt.h"

namespace {

using namespace demoart;

const char* const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const int PIXELS = 48;
const int SHEET_WIDTH = 512;
const char* const CHARACTERS = " !,.?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct Glyph {
    int codePoint, x, y, width, height, baseline;
};

void writeFont(const std::string& folder) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(library, FONT_FILE, 0, &face)) {
        FT_Done_FreeType(library);
        throw std::runtime_error(std::string("cannot open ") + FONT_FILE);
    }
    FT_Set_Pixel_Sizes(face, 0, PIXELS);
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int cellHeight = static_cast<int>(face->size->metrics.height >> 6) + 2;
    const int rows = 10;
    std::vector<uint8_t> pixels(static_cast<size_t>(SHEET_WIDTH) * cellHeight * rows * 4, 0);
    std::vector<Glyph> glyphs;
    int penX = 0, penY = 0;
    for (const char* c = CHARACTERS; *c; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const int advance = static_cast<int>(slot->advance.x >> 6);
        if (penX + advance + 2 > SHEET_WIDTH) {
            penX = 0;
            penY += cellHeight;
        }
        if (penY + cellHeight > cellHeight * rows) break;
        // Each glyph cell is as wide as its advance and holds the whole line height,
        // so the glyph's baseline is the font's ascender.
        for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
            for (unsigned col = 0; col < slot->bitmap.width; ++col) {
                const int x = penX + slot->bitmap_left + static_cast<int>(col);
                const int y = penY + ascender - slot->bitmap_top + static_cast<int>(row);
                if (x < penX || x >= penX + advance || y < penY || y >= penY + cellHeight) continue;
                uint8_t* p = &pixels[(static_cast<size_t>(y) * SHEET_WIDTH + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = slot->bitmap.buffer[row * slot->bitmap.pitch + col];
            }
        }
        glyphs.push_back({*c, penX, penY, advance, cellHeight, ascender});
        penX += advance + 2;
    }
    const int height = penY + cellHeight;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    writePNG(folder + "/title.png", pixels, SHEET_WIDTH, height);
    std::ofstream json(folder + "/title.font.json");
    json << "{\"meta\": {\"type\": \"font\"}, \"image\": \"title.png\", \"leading\": 0, \"tracking\": 0, \"chars\": [";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        json << (i ? ",\n" : "\n") << "{\"codePoint\": " << g.codePoint << ", \"x\": " << g.x << ", \"y\": " << g.y
             << ", \"width\": " << g.width << ", \"height\": " << g.height << ", \"baseline\": " << g.baseline << "}";
    }
    json << "]}\n";
    if (!json) throw std::runtime_error("cannot write " + folder + "/title.font.json");
}

struct Frame {
    const char* name;
    int x, y, w, h;
};

// The button, the volume bar's two segment states, the round badge of the title,
// the sling scope's dot, the level buttons with the frame of the chosen one, the
// sound and music switches on and off, the level theme's hill and the medal of
// a cleared level.
void writeMenuSheet(const std::string& folder) {
    const Frame frames[] = {{"button", 0, 0, 400, 96},      {"bar_on", 400, 0, 32, 56},
                            {"bar_off", 440, 0, 32, 56},    {"badge", 0, 100, 128, 128},
                            {"SLINGSCOPE_DOT", 480, 0, 16, 16}, {"level_button", 0, 232, 280, 96},
                            {"level_frame", 0, 332, 296, 112}, {"switch_on", 300, 232, 180, 56},
                            {"switch_off", 300, 296, 180, 56}, {"hill", 384, 360, 128, 128},
                            {"medal", 0, 452, 40, 40}};
    Canvas c(512, 512);
    const Frame& b = frames[0];
    c.shape(b.x, b.y, b.w, b.h, 0xFF2A9D8F, [&](float x, float y) { return roundedRect(x, y, b.w, b.h, 24); });
    c.shape(frames[1].x, frames[1].y, frames[1].w, frames[1].h, 0xFFF4D35E,
            [&](float x, float y) { return roundedRect(x, y, 32, 56, 6); });
    c.shape(frames[2].x, frames[2].y, frames[2].w, frames[2].h, 0xFF3D4A5C,
            [&](float x, float y) { return roundedRect(x, y, 32, 56, 6); });
    c.shape(frames[3].x, frames[3].y, frames[3].w, frames[3].h, 0xFFE76F51, [](float x, float y) {
        return 64.5f - std::hypot(x - 64.f, y - 64.f);
    });
    c.shape(frames[4].x, frames[4].y, frames[4].w, frames[4].h, 0xFFFFFFFF, [](float x, float y) {
        return 8.5f - std::hypot(x - 8.f, y - 8.f);
    });
    c.shape(frames[5].x, frames[5].y, 280, 96, 0xFF2A9D8F, [](float x, float y) { return roundedRect(x, y, 280, 96, 20); });
    c.shape(frames[6].x, frames[6].y, 296, 112, 0xFFF4D35E, [](float x, float y) {
        const float outer = roundedRect(x, y, 296, 112, 26), inner = roundedRect(x - 6, y - 6, 284, 100, 20);
        return std::min(outer, 1.f - std::min(1.f, std::max(0.f, inner)));
    });
    c.shape(frames[7].x, frames[7].y, 180, 56, 0xFF2A9D8F, [](float x, float y) { return roundedRect(x, y, 180, 56, 16); });
    c.shape(frames[8].x, frames[8].y, 180, 56, 0xFF3D4A5C, [](float x, float y) { return roundedRect(x, y, 180, 56, 16); });
    // The theme's hill: a dome standing on the frame's bottom edge.
    c.shape(frames[9].x, frames[9].y, 128, 128, 0xFF6A994E, [](float x, float y) {
        return 64.5f - std::hypot(x - 64.f, (y - 128.f) * 1.4f);
    });
    // The medal of a cleared level: a gold disc in a darker ring.
    c.shape(frames[10].x, frames[10].y, 40, 40, 0xFFB8860B, [](float x, float y) { return 19.5f - std::hypot(x - 20.f, y - 20.f); });
    c.paint(frames[10].x, frames[10].y, 40, 40, 0xFFD166, [](float x, float y) { return std::hypot(x - 20.f, y - 20.f) < 15.f; });
    writePNG(folder + "/menu.png", c.rgba, c.width, c.height);
    std::ofstream json(folder + "/menu.json");
    json << "{\"meta\": {\"app\": \"Dresselt\", \"image\": \"menu.png\"},\n \"frames\": [";
    bool first = true;
    for (const Frame& f : frames) {
        json << (first ? "\n" : ",\n") << "  {\"filename\": \"" << f.name << "\", \"frame\": {\"x\": " << f.x
             << ", \"y\": " << f.y << ", \"w\": " << f.w << ", \"h\": " << f.h << "}}";
        first = false;
    }
    json << "\n ]}\n";
    if (!json) throw std::runtime_error("cannot write " + folder + "/menu.json");
}

// The texture the level's stone blocks show through their sprite: one colour,
// 64 x 64, with the sheet's single frame covering it.
void writePatternSheet(const std::string& folder) {
    Canvas c(64, 64);
    c.shape(0, 0, 64, 64, 0xFF8E44AD, [](float, float) { return 1.f; });
    writePNG(folder + "/pattern.png", c.rgba, c.width, c.height);
    std::ofstream json(folder + "/pattern.json");
    json << "{\"meta\": {\"app\": \"Dresselt\", \"image\": \"pattern.png\"},\n \"frames\": [\n"
            "  {\"filename\": \"pattern\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 64, \"h\": 64}}\n ]}\n";
    if (!json) throw std::runtime_error("cannot write " + folder + "/pattern.json");
}

// --- the text group file: big-endian sizes, strings with an int16 length
struct Bytes {
    std::string data;
    Bytes& u32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<char>((v >> s) & 0xFF));
        return *this;
    }
    Bytes& i16(size_t v) {
        if (v > 0x7FFF) throw std::runtime_error("text too long for a text group file");
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
        data.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& str(const std::string& s) {
        i16(s.size());
        data += s;
        return *this;
    }
    Bytes& chunk(const char* id, const std::string& body) {
        data.append(id, 4);
        u32(static_cast<uint32_t>(body.size()));
        data += body;
        return *this;
    }
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) out.push_back(cell);
    return out;
}

// The chunked layout: "TEXT" (version 1), the languages, the keys, then one block of
// texts per language in the order listed.
void writeTexts(const std::string& folder, const std::string& source) {
    std::ifstream in(source);
    if (!in) throw std::runtime_error("cannot read " + source);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = splitTabs(line);
    if (header.size() < 2 || header[0] != "key") throw std::runtime_error(source + ": bad header line");
    const std::vector<std::string> languages(header.begin() + 1, header.end());
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> texts(languages.size());
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        const std::vector<std::string> cells = splitTabs(line);
        if (cells.size() != header.size())
            throw std::runtime_error(source + ":" + std::to_string(number) + ": expected " +
                                     std::to_string(header.size()) + " tab-separated cells");
        keys.push_back(cells[0]);
        for (size_t i = 0; i < languages.size(); ++i) texts[i].push_back(cells[i + 1]);
    }
    Bytes ldat, lids;
    ldat.i16(languages.size());
    for (const std::string& l : languages) ldat.str(l);
    lids.i16(keys.size());
    for (const std::string& k : keys) lids.str(k);
    Bytes body;
    body.chunk("TEXT", Bytes().i16(1).data).chunk("LDAT", ldat.data).chunk("LIDS", lids.data);
    for (const std::vector<std::string>& t : texts) {
        Bytes group;
        for (const std::string& s : t) group.str(s);
        body.chunk("TXGP", group.data);
    }
    Bytes file;
    file.data = "VX4T";
    file.u32(static_cast<uint32_t>(body.data.size()));
    file.data += body.data;
    std::ofstream out(folder + "/TEXTS_BASIC.lang", std::ios::binary);
    out << file.data;
    if (!out) throw std::runtime_error("cannot write " + folder + "/TEXTS_BASIC.lang");
}

// 0.12 s of a falling tone at 22050 Hz, faded in and out.
void writeClick(const std::string& folder) {
    const int rate = 22050, frames = rate * 12 / 100;
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = 990.0 - 400.0 * i / frames;
        const double envelope = std::min(1.0, std::min(i, frames - i) / 300.0);
        samples.push_back(static_cast<float>(9000.0 / 32000.0 * envelope * std::sin(6.283185307 * hz * t)));
    }
    writeWav(folder + "/click.wav", samples, rate);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <bundle data folder> <texts file> [<local cloud content folder>]\n", argv[0]);
        return 2;
    }
    const std::string data = argv[1];
    try {
        for (const char* sub : {"", "/fonts", "/images", "/audio", "/localization"}) mkdir((data + sub).c_str(), 0755);
        writeFont(data + "/fonts");
        writeMenuSheet(data + "/images");
        writePatternSheet(data + "/images");
        writeTexts(data + "/localization", argv[2]);
        writeClick(data + "/audio");
        writeLevelArt(data);
        if (argc == 4) {
            mkdir(argv[3], 0755);
            writeCrossPromo(std::string(argv[3]) + "/crosspromo.png");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}

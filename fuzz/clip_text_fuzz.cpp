// Fuzz target for the line breaking of clipText: the first byte picks the width,
// the second the scale (0, negative, NaN and huge among them), the rest is the
// text (any bytes: invalid UTF-8, U+0000, U+200B, long words). The breaking must
// end without a sanitizer report, and every line must be valid UTF-8.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include <GameLua/detail/ClipText.h>
#include <game/Resources.h>
#include <game/test/RecordingContext.h>
#include <io/AppFolders.h>
#include <lang/Ptr.h>

namespace {

// Printable ASCII at widths 3..12, U+00E9 and U+20AC; other characters have no glyph.
std::string fontJson() {
    std::string chars;
    for (int c = 32; c < 127; ++c)
        chars += "{\"codePoint\": " + std::to_string(c) + ", \"x\": 0, \"y\": 0, \"width\": " +
                 std::to_string(3 + c % 10) + ", \"height\": 10, \"baseline\": 8},";
    chars += "{\"codePoint\": 233, \"x\": 0, \"y\": 0, \"width\": 9, \"height\": 10, \"baseline\": 8},";
    chars += "{\"codePoint\": 8364, \"x\": 0, \"y\": 0, \"width\": 14, \"height\": 10, \"baseline\": 8}";
    return "{\"meta\": {\"type\": \"font\"}, \"image\": \"glyphs.png\", \"leading\": 0, \"tracking\": 1, "
           "\"chars\": [" + chars + "]}";
}

struct Setup {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    game::Resources resources{context.ptr()};
    Setup() {
        char folder[] = "/tmp/clip_text_fuzz_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string base = std::string(folder) + "/";
        std::ofstream(base + "glyphs.png") << "png";
        std::ofstream(base + "clip.font.json") << fontJson();
        io::setBundlePath(base);
        resources.createBitmapFont("clip.font.json", 0);
        resources.useFont("clip.font");
        if (!resources.getFont()) std::abort();
        std::remove((base + "glyphs.png").c_str());
        std::remove((base + "clip.font.json").c_str());
        rmdir(folder);
    }
};

// Strict UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t c, min;
        if (b < 0x80) n = 1, c = b, min = 0;
        else if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07, min = 0x10000;
        else return false;
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    static const float WIDTHS[] = {0, -5, NAN, 1e30f, 10, 35, 100, 300, 1e-3f, INFINITY, 7.5f, 64};
    static const float SCALES[] = {1, 1.25f, 0, -1, NAN, 2, 1e30f, 0.5f};
    const float width = size > 0 ? WIDTHS[data[0] % 12] : 100;
    const float scale = size > 1 ? SCALES[data[1] % 8] : 1;
    const std::string text = size > 2 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2) : "";
    const gamelua::detail::ClippedLines clipped = gamelua::detail::clipLines(setup.resources, text, width, scale);
    for (const std::string& line : clipped.lines())
        if (!validUtf8(line)) std::abort();
    return 0;
}

// Shared pass of the bitmap-font fuzz targets: everything a font read from fuzz
// bytes offers is measured and drawn, with fixed texts and with the input itself
// as a text under ranges taken from its first bytes.
#pragma once

#include <cstdint>
#include <string>

#include <game/BitmapFont.h>
#include <game/test/RecordingContext.h>

namespace gamefuzz {

inline void exerciseFont(game::IFont& font, const uint8_t* data, size_t size) {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const int start = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    const int count = size > 1 ? static_cast<int8_t>(data[1]) : game::IFont::WHOLE_TEXT;
    for (const std::string& text : {std::string("AB g\n\xC3\xA4\xFF"), input}) {
        for (int v = 0; v <= 5; ++v) {
            const game::Anchor anchor(v, v % 4);
            font.drawString(context.ptr(), text, start, count, 3.f, 4.f, anchor, 1.5f, -2.f);
            font.drawString(context.ptr(), text, 1.f, 2.f, anchor, 1.f, 1.f);
            font.getAnchorOffset(text, anchor, start, count);
        }
        font.getStringWidth(text, start, count);
        font.getStringHeight(text, 0, game::IFont::WHOLE_TEXT);
        font.getAvailableCharacters(text);
    }
    font.getHeight();
    font.hasCharacter(size > 2 ? data[2] : 0);
}

}  // namespace gamefuzz

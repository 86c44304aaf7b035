// Fuzz target for the ".font.json" reader: any bytes either give a font (possibly
// empty) or throw the JSON layer's exception; fonts that load are measured and drawn.
// No context: the font's images stay empty, so no file is opened.
#include <cstdint>

#include <game/BitmapFont.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Throwable.h>
#include <lang/Log.h>

#include "game_font_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont;
    try {
        io::ByteArrayInputStream in(data, size);
        font->loadJSON(nullptr, &in, "fonts/fuzz.font.json");
    } catch (const lang::Throwable&) {
    }
    gamefuzz::exerciseFont(*font, data, size);
    return 0;
}

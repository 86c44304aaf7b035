// Fuzz target for the "FONT" chunk reader: any bytes either give a font or throw
// io::IOException; what was read before a failure is measured and drawn too.
#include <cstdint>

#include <game/BitmapFont.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>

#include "game_font_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont;
    try {
        io::ByteArrayInputStream in(data, size);
        font->loadChunkFile(nullptr, &in, "fonts/fuzz.dat");
    } catch (const io::IOException&) {
    }
    gamefuzz::exerciseFont(*font, data, size);
    return 0;
}

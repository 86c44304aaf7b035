// Fuzz target for the sprite-sheet reader of chunk files: any bytes either load or
// throw io::IOException; the sheets that load are drawn. Read once through the
// stream form (an image stream given) and once with a path and no context, which
// joins the chunks' image names to the path.
#include <cstdint>
#include <cstdlib>

#include <game/SheetLoaderDAT.h>
#include <io/IOException.h>

#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    lang::Ptr<game::SheetLoaderDAT> loader = new game::SheetLoaderDAT;
    try {
        lang::Ptr<io::InputStream> image = gamefuzz::stream(nullptr, 0);
        lang::Ptr<game::SpriteSheet> sheet = loader->loadSpriteSheet(context.ptr(), gamefuzz::stream(data, size).ptr(),
                                                                     image.ptr());
        gamefuzz::drawAll(context.ptr(), *sheet);
    } catch (const io::IOException&) {
    }
    try {
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
        game::SheetLoaderDAT::readSheet(nullptr, gamefuzz::stream(data, size).ptr(), sheet.ptr(), "data/images/x.dat");
        gamefuzz::drawAll(context.ptr(), *sheet);
    } catch (const io::IOException&) {
    }
    return 0;
}

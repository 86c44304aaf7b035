// Fuzz target for the composite reader of chunk files ("VX4T" versions 1 and 2,
// "WXEL"): any bytes either load or throw the reader's exceptions (io::IOException,
// lang::Exception for a part whose sprite is not loaded); loaded sets are measured
// and drawn.
#include <cstdint>

#include <game/SheetLoaderDAT.h>
#include <lang/Exception.h>

#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    const game::SheetLoader::SheetMap sheets = gamefuzz::sheets(*context);
    lang::Ptr<game::SheetLoaderDAT> loader = new game::SheetLoaderDAT;
    try {
        lang::Ptr<game::CompoSpriteSet> set = loader->loadCompositeSet(gamefuzz::stream(data, size).ptr(), sheets);
        gamefuzz::drawAll(context.ptr(), *set);
    } catch (const lang::Exception&) {
    }
    return 0;
}

// Fuzz target for the JSON composite reader and its index: any bytes either load or
// throw the engine's exceptions; loaded sets are measured and drawn, and an index
// is written out.
#include <cstdint>
#include <memory>

#include <game/SheetLoaderJSON.h>
#include <lang/Exception.h>
#include <util/JSON.h>

#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    const game::SheetLoader::SheetMap sheets = gamefuzz::sheets(*context);
    util::JSON document;
    try {
        document = util::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
        return 0;
    }
    try {
        lang::Ptr<game::CompoSpriteSet> set = game::SheetLoaderJSON::readCompositeSet(document, sheets);
        if (set) gamefuzz::drawAll(context.ptr(), *set);
    } catch (const lang::Exception&) {
    }
    try {
        std::unique_ptr<util::JSON> index(game::SheetLoaderJSON::readCompoSpriteIndex(document));
        if (index) index->toString();
    } catch (const lang::Exception&) {
    }
    return 0;
}

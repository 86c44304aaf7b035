// Fuzz target for the JSON atlas and sheet-list reader: any bytes either load or
// throw the engine's exceptions (util::JSON's, lang::Exception for a refused
// format, io::IOException for an overlong name); the sheets that load are drawn.
#include <cstdint>

#include <game/SheetLoaderJSON.h>
#include <lang/Exception.h>
#include <util/JSON.h>

#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    util::JSON document;
    try {
        document = util::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
        return 0;
    }
    try {
        for (const lang::Ptr<game::SpriteSheet>& sheet :
             game::SheetLoaderJSON::readSheetList(context.ptr(), document, std::string()))
            gamefuzz::drawAll(context.ptr(), *sheet);
    } catch (const lang::Exception&) {
    }
    // Into a sheet that has an image, as the stream form does.
    try {
        lang::Ptr<gr::Image> image = context->createImage(32, 16, 0, img::SurfaceFormat(), 0);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        game::SheetLoaderJSON::readAtlas(nullptr, document, sheet.ptr(), std::string());
        gamefuzz::drawAll(context.ptr(), *sheet);
    } catch (const lang::Exception&) {
    }
    return 0;
}

// Fuzz target: the input is a downloaded native-ad image (its first byte picks
// the placement and the MIME type), handed to the game's native-ad renderer as
// the ad service hands it: PNG or JPEG bytes decoded by the image readers, laid
// out as one sprite or, for the cross-promotion placements, by the sample's sheet
// descriptions through the two-stream sheet loader; every sprite of the new sheet
// is then drawn. Only the engine's exceptions may come out: no sanitizer report, no hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <GameLua/detail/NativeAdRenderer.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <game/test/RecordingContext.h>
#include <img/ImageReader.h>
#include <io/AppFolders.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Throwable.h>
#include <lang/Ptr.h>
#include <lua/LuaFunction.h>

#include "game_fuzz_common.h"

namespace {

// Decodes images as the GL context does (every level, converted to 32-bit RGBA)
// and records draws as the tests' context does. Images of more than a few
// million pixels are refused before their pixels are read: the fuzz process has
// no GPU limit to stop them.
class DecodingContext : public gametest::RecordingContext {
public:
    using gametest::RecordingContext::createImage;
    gr::Image* createImage(io::InputStream& stream, const std::string& name) override {
        lang::Ptr<io::InputStream> in = new io::InputStream(&stream);
        img::ImageReader reader(in, io::detectFileFormat(in.ptr()));
        const uint64_t width = reader.getWidth(), height = reader.getHeight();
        if (width * height > (uint64_t(1) << 22)) throw lang::Exception(lang::Format("Image {0} too large", name));
        const img::SurfaceFormat format(img::SurfaceFormat::A8B8G8R8);
        std::vector<uint8_t> pixels;
        for (uint32_t level = 0, levels = reader.getMipLevelCount(); level < levels; ++level) {
            const size_t pitch = format.getMemoryUsage(reader.getWidth(), 1);
            pixels.resize(reader.getSurfaceSize(format, pitch));
            reader.readSurface(pixels.data(), pixels.size(), format, pitch);
        }
        return new gametest::RecordingImage(this, draws, static_cast<int>(width), static_cast<int>(height), false,
                                            static_cast<int>(width), static_cast<int>(height));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The sheet descriptions are the sample's own, read from its source folder.
    static const bool ready = [] {
        io::setBundlePath(std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/");
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static const char* const PLACEMENTS[] = {"InGameNative.menuCrossPromo", "InGameNative.MainMenuCrossPromo",
                                             "InGameNative.EpisodeSelectionCrossPromo", "InGameNative.menu"};
    static const char* const TYPES[] = {"image/png", "image/jpeg", "image/jpg", "image/gif"};
    const std::string placement = PLACEMENTS[data[0] % 4];
    const std::string type = TYPES[(data[0] >> 2) % 4];
    const std::vector<unsigned char> image(data + 1, data + size);

    lang::Ptr<DecodingContext> context(new DecodingContext());
    game::Resources resources(context.ptr());
    gamelua::detail::NativeAdRenderer renderer(context.ptr(), &resources, std::nullopt, lua::LuaFunction(),
                                               [&](const std::string& name) {
                                                   if (game::SpriteSheet* sheet =
                                                           resources.getSpriteSheet("AD_" + name))
                                                       gamefuzz::drawAll(context.ptr(), *sheet);
                                               });
    try {
        renderer(placement, type, image);
    } catch (const lang::Throwable&) {
    }
    return 0;
}

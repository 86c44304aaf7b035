// Fuzz target for a sticker's image: arbitrary bytes as the downloaded file,
// decoded by the engine's image readers (format by content) into the sheet of
// one sprite. Bad input ends in an engine exception and registers nothing; a
// registered sheet has one sprite covering the image with its half-size pivot.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <GameLua/detail/StickerSheet.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/test/RecordingContext.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

namespace {

// A context without GL whose images are decoded for real, as the GL context's are.
class DecodingContext : public gametest::RecordingContext {
public:
    using gametest::RecordingContext::createImage;
    gr::Image* createImage(io::InputStream& stream, const std::string&) override {
        lang::Ptr<io::InputStream> in = new io::InputStream(&stream);
        img::ImageReader reader(in, io::detectFileFormat(in.ptr()));
        const uint32_t width = reader.getWidth(), height = reader.getHeight();
        const img::SurfaceFormat format = img::SurfaceFormat::A8B8G8R8;
        const size_t bytes = reader.getSurfaceSize(format);
        if (bytes > (size_t(1) << 22)) throw io::IOException("image too large for the fuzz target");
        std::vector<uint8_t> pixels(bytes);
        reader.readSurface(pixels.data(), pixels.size(), format);
        return new gametest::RecordingImage(this, draws, static_cast<int>(width), static_cast<int>(height), false,
                                            static_cast<int>(width), static_cast<int>(height));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lang::Ptr<DecodingContext> context = new DecodingContext;
    game::Resources resources(context.ptr());
    lang::Ptr<io::InputStream> in = new io::ByteArrayInputStream(data, size);
    try {
        gamelua::detail::makeStickerSheet(*context, resources, *in, "xpromo_arrowfuzz", "xpromo_arrowfuzz.png");
    } catch (const lang::Throwable&) {
        lang::ignoreException();
        if (resources.getSpriteSheet("xpromo_arrowfuzz")) std::abort();
        return 0;
    }
    game::SpriteSheet* sheet = resources.getSpriteSheet("xpromo_arrowfuzz");
    if (!sheet || sheet->getSprites().size() != 1) std::abort();
    game::Sprite* sprite = sheet->getSprite("xpromo_arrowfuzz");
    const int w = sheet->getTexture()->getWidth(), h = sheet->getTexture()->getHeight();
    if (!sprite || sprite->getWidth() != w || sprite->getPivotXf() != static_cast<float>(w / 2) ||
        sprite->getPivotYf() != static_cast<float>(h / 2))
        std::abort();
    return 0;
}

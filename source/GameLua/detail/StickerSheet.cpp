#include <GameLua/detail/StickerSheet.h>

#include <cstdint>

#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/Ptr.h>

namespace gamelua {
namespace detail {

void makeStickerSheet(gr::Context& context, game::Resources& resources, io::InputStream& stream,
                      const std::string& spriteName, const std::string& textureName) {
    lang::Ptr<gr::Image> image(context.createImage(stream, textureName));
    const int width = image->getWidth();
    const int height = image->getHeight();
    // A sprite keeps its size in 16 bits: a larger image would get a sprite of
    // some other size.
    if (width > INT16_MAX || height > INT16_MAX)
        throw io::IOException(lang::Format("Sticker image \"{0}\" is {1}x{2} pixels, more than a sprite holds",
                                           textureName, width, height));
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(image.ptr()));
    // Each half as an unsigned value shifted right by one bit.
    const int pivotX = static_cast<int>(static_cast<uint32_t>(width) >> 1);
    const int pivotY = static_cast<int>(static_cast<uint32_t>(height) >> 1);
    sheet->addSprite(spriteName, 0, 0, width, height, pivotX, pivotY, 0);
    resources.addSpriteSheet(spriteName, sheet.ptr());
}

}  // namespace detail
}  // namespace gamelua

// The sheet of one sticker: the image decoded from a stream by the rendering
// context, one sprite over all of it with its pivot at the half size, registered
// with the resources under the sprite name.
#pragma once

#include <string>

namespace game {
class Resources;
}
namespace gr {
class Context;
}
namespace io {
class InputStream;
}

namespace gamelua {
namespace detail {

// Replaces a sheet of that name. Decoding failures pass on (io::IOException for
// a read error of the stream or an image wider or taller than a sprite's 32767
// pixels); nothing is registered then.
void makeStickerSheet(gr::Context& context, game::Resources& resources, io::InputStream& stream,
                      const std::string& spriteName, const std::string& textureName);

}  // namespace detail
}  // namespace gamelua

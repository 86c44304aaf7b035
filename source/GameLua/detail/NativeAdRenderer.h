// The renderer of the game's native ad placements: turns a downloaded PNG or JPEG
// into the sprite sheet "AD_<placement>" of the game's resources, laid out by a
// sheet description of the bundle for the cross-promotion placements, else one
// sprite over the whole image. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <lua/LuaFunction.h>

namespace gr {
class Context;
}
namespace game {
class Resources;
}

namespace gamelua {
namespace detail {

class NativeAdRenderer {
public:
    // Called with the placement once its sheet is in the resources.
    using Ready = std::function<void(const std::string& placement)>;

    // context and resources: not owned; they outlive every call. callback: the
    // script's function of the placement, held (never called) as long as the renderer.
    NativeAdRenderer(gr::Context* context, game::Resources* resources, std::optional<std::vector<uint8_t>> bundleKey,
                     lua::LuaFunction callback, Ready ready);

    // False, and nothing changed, for a MIME type other than "image/png",
    // "image/jpeg" and "image/jpg". Decoding and sheet-description failures are
    // thrown; no sheet is added then.
    bool operator()(const std::string& placement, const std::string& mimeType,
                    const std::vector<unsigned char>& data) const;

    // The bundle file of a placement's sheet description; null for the placements
    // laid out as one sprite.
    static const char* sheetDescriptionOf(const std::string& placement);

private:
    gr::Context* context_;
    game::Resources* resources_;
    std::optional<std::vector<uint8_t>> bundleKey_;
    lua::LuaFunction callback_;
    Ready ready_;
};

}  // namespace detail
}  // namespace gamelua

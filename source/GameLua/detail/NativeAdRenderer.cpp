/*
 * Turns downloaded image bytes into a sprite sheet and registers it with the game's resources
 * under a name built from the placement. A call turns away other MIME types, then either lays the
 * sheet out by a JSON description from the bundle or makes one sprite over the whole image.
 * Registration follows decoding and layout, so an exception from those leaves the resources
 * without the new sheet and ready_ uncalled.
 */
#include <GameLua/detail/NativeAdRenderer.h>

#include <game/Resources.h>
#include <game/SheetLoaderJSON.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/MemoryAliasInputStream.h>
#include <lang/Ptr.h>
#include <util/loadData.h>

namespace gamelua {
namespace detail {

NativeAdRenderer::NativeAdRenderer(gr::Context* context, game::Resources* resources,
                                   std::optional<std::vector<uint8_t>> bundleKey, lua::LuaFunction callback,
                                   Ready ready)
    : context_(context),
      resources_(resources),
      bundleKey_(std::move(bundleKey)),
      callback_(std::move(callback)),
      ready_(std::move(ready)) {}

// The match is exact and case-sensitive; a null result sends operator() down the single-sprite
// path.
const char* NativeAdRenderer::sheetDescriptionOf(const std::string& placement) {
    static const struct {
        const char* placement;
        const char* description;
    } layouts[] = {
        {"InGameNative.menuCrossPromo", "data/variant/ingamenative.sheet.json"},
        {"InGameNative.MainMenuCrossPromo", "data/variant/crossMainSheet.json"},
        {"InGameNative.EpisodeSelectionCrossPromo", "data/variant/crossEpisodeSheet.json"},
    };
    for (const auto& layout : layouts)
        if (placement == layout.placement) return layout.description;
    return nullptr;
}

bool NativeAdRenderer::operator()(const std::string& placement, const std::string& mimeType,
                                  const std::vector<unsigned char>& data) const {
    std::string imageName;
    if (mimeType == "image/png")
        imageName = placement + ".png";
    else if (mimeType == "image/jpeg" || mimeType == "image/jpg")
        imageName = placement + ".jpg";
    else
        return false;
    // Names the sheet in the resources and, without a description, its only sprite as well.
    const std::string sheetName = "AD_" + placement;
    lang::Ptr<io::ByteArrayInputStream> image(new io::ByteArrayInputStream(data.data(), data.size()));
    image->setName(imageName);

    lang::Ptr<game::SpriteSheet> sheet;
    if (const char* description = sheetDescriptionOf(placement)) {
        lang::Ptr<io::InputStream> file(new io::BundleInputStream(description));
        const std::vector<uint8_t> json = util::loadData(*file, bundleKey_, true);
        // json is declared before layout and so is destroyed after it; the stream is handed a
        // pointer into that vector, which must stay unchanged while the loader reads.
        lang::Ptr<io::InputStream> layout(new io::MemoryAliasInputStream(json.data(), json.size()));
        game::SheetLoaderJSON loader;
        sheet = loader.loadSpriteSheet(context_, layout.ptr(), image.ptr());
    } else {
        lang::Ptr<gr::Image> texture(context_->createImage(*image, imageName));
        const gr::Texture* surface = texture->getTexture();
        // The texture's size is used when there is one, the image's own size otherwise.
        const int width = surface ? surface->getWidth() : texture->getWidth();
        const int height = surface ? surface->getHeight() : texture->getHeight();
        sheet = new game::SpriteSheet(texture.ptr());
        // The halves are integer divisions: a 101 by 50 image gives 50 and 25.
        sheet->addSprite(sheetName, 0, 0, width, height, width / 2, height / 2, 0);
    }
    resources_->addSpriteSheet(sheetName, sheet.ptr());
    // Calling an empty std::function would throw, so the ready callback may be left out.
    if (ready_) ready_(placement);
    return true;
}

}  // namespace detail
}  // namespace gamelua

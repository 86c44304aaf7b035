/*
 * Keeps an atlas image and the named sprites cut from it, each sprite linked back to its sheet.
 * Image and sprites change independently, so sprites may be added before an image is set.
 */
#include <game/SpriteSheet.h>

#include <gr/Context.h>
#include <gr/Image.h>
#include <io/InputStream.h>
#include <io/VirtualFileSystem.h>

namespace game {

SpriteSheet::SpriteSheet() = default;

SpriteSheet::SpriteSheet(gr::Image* image) : image_(image) {}

SpriteSheet::~SpriteSheet() {
    // Sprites may outlive the sheet through references held elsewhere, so their links are cleared
    // first.
    for (auto& entry : sprites_) entry.second->sheet_ = nullptr;
}

void SpriteSheet::setImage(gr::Context* context, io::InputStream* stream) {
    image_ = context->createImage(*stream, stream->name());
}

void SpriteSheet::loadImage(gr::Context* context, const std::string& path) {
    imageName_ = path;
    if (!context) return;
    const lang::Ptr<io::InputStream> file =
        io::VirtualFileSystem::openInputStream(path, io::VirtualFileSystem::SCHEME_BUNDLE);
    setImage(context, file.ptr());
}

void SpriteSheet::releaseImage() { image_ = nullptr; }

Sprite* SpriteSheet::addSprite(const std::string& name, int x, int y, int width, int height, int uvMode,
                               float pivotX, float pivotY) {
    lang::Ptr<Sprite> sprite = new Sprite(this, name, x, y, width, height, uvMode, pivotX, pivotY);
    lang::Ptr<Sprite>& slot = sprites_[name];
    // The replaced sprite may still be referenced elsewhere, so it is unlinked before the slot
    // lets it go.
    if (slot) slot->sheet_ = nullptr;
    slot = sprite;
    return sprite.ptr();
}

Sprite* SpriteSheet::addSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
                               int pivotY, int uvMode) {
    // The casts select the float overload; with plain ints this call would resolve to itself and
    // never end.
    return addSprite(name, x, y, width, height, uvMode, static_cast<float>(pivotX), static_cast<float>(pivotY));
}

Sprite* SpriteSheet::getSprite(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second.ptr();
}

}  // namespace game

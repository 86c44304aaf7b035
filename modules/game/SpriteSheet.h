// One image (a texture atlas) and its sprites by name, ordered byte-wise. The sheet
// owns its sprites; a sprite it drops (replaced or the sheet destroyed) loses its
// link to the sheet and draws nothing from then on.
#pragma once

#include <map>
#include <string>

#include <game/Sprite.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
class Image;
}  // namespace gr

namespace io {
class InputStream;
}

namespace game {

class SpriteSheet : public lang::Object {
public:
    using SpriteMap = std::map<std::string, lang::Ptr<Sprite>>;

    SpriteSheet();
    // Takes a reference to image (null allowed).
    explicit SpriteSheet(gr::Image* image);
    ~SpriteSheet() override;

    // The context's (not null) new image decoded from stream, named with the
    // stream's name; the earlier image is released. Decoding failures pass on.
    void setImage(gr::Context* context, io::InputStream* stream);
    // Records path as the image name; with a context also opens path in the
    // application bundle and sets the image from it.
    void loadImage(gr::Context* context, const std::string& path);
    void setImageName(const std::string& path) { imageName_ = path; }
    const std::string& getImageName() const { return imageName_; }
    // Drops the image; the sprites stay (and draw nothing until an image is set).
    void releaseImage();
    // No reference taken.
    gr::Image* getTexture() const { return image_.ptr(); }

    // Makes the sprite and stores it, replacing one of that name; the sheet holds the
    // only reference to the returned sprite.
    Sprite* addSprite(const std::string& name, int x, int y, int width, int height, int uvMode, float pivotX,
                      float pivotY);
    // The same with integer pivots; note uvMode's place.
    Sprite* addSprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY,
                      int uvMode);
    // Null when absent.
    Sprite* getSprite(const std::string& name) const;
    const SpriteMap& getSprites() const { return sprites_; }

private:
    std::string imageName_;
    lang::Ptr<gr::Image> image_;
    SpriteMap sprites_;
};

}  // namespace game

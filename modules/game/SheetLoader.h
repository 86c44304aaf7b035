// The interface of the sprite-sheet and composite-sprite loaders (chunk files and
// JSON). Paths are opened in the application bundle by default. Sheets, sets and
// index values returned as raw pointers are new and unreferenced: the caller takes
// the first lang::Ptr.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <game/SpriteSheet.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
}
namespace io {
class InputStream;
}
namespace util {
class JSON;
}

namespace game {

class CompoSpriteSet;

class SheetLoader : public lang::Object {
public:
    using SheetMap = std::map<std::string, lang::Ptr<SpriteSheet>>;

    SheetLoader();
    ~SheetLoader() override;

    // A new sheet read from the file at path; its image is made through context.
    virtual SpriteSheet* loadSpriteSheet(gr::Context* context, const std::string& path) = 0;
    // A new sheet whose image is decoded from image and whose sprites come from data.
    virtual SpriteSheet* loadSpriteSheet(gr::Context* context, io::InputStream* data, io::InputStream* image) = 0;
    // Every sheet the file describes.
    virtual std::vector<lang::Ptr<SpriteSheet>> loadSpriteSheets(gr::Context* context, const std::string& path) = 0;
    // The file's sprites added to sheet, which keeps its image and image name.
    virtual void loadSprites(const std::string& path, SpriteSheet* sheet) = 0;
    // Opens path and reads it as the stream form does.
    virtual CompoSpriteSet* loadCompositeSet(const std::string& path, const SheetMap& sheets) = 0;
    // The composite sprites of stream, their parts found in sheets (in key order).
    virtual CompoSpriteSet* loadCompositeSet(io::InputStream* stream, const SheetMap& sheets) = 0;
    // A JSON index of the file's composite sprites, or null.
    virtual util::JSON* loadCompoSpriteIndex(const std::string& path) = 0;
};

}  // namespace game

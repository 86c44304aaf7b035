// The sheet loader for the engine's chunk files: sprite sheets from "SPRT" chunks
// (the image named inside, next to the data file), composite sprites from "COMP"
// chunks of "VX4T" files (versions 1 and 2) and of the older "WXEL" files.
#pragma once

#include <game/SheetLoader.h>

namespace game {

class SheetLoaderDAT : public SheetLoader {
public:
    SheetLoaderDAT();
    ~SheetLoaderDAT() override;

    SpriteSheet* loadSpriteSheet(gr::Context* context, const std::string& path) override;
    // The image names inside the chunks are read and not used.
    SpriteSheet* loadSpriteSheet(gr::Context* context, io::InputStream* data, io::InputStream* image) override;
    // The one sheet of the file.
    std::vector<lang::Ptr<SpriteSheet>> loadSpriteSheets(gr::Context* context, const std::string& path) override;
    void loadSprites(const std::string& path, SpriteSheet* sheet) override;
    CompoSpriteSet* loadCompositeSet(const std::string& path, const SheetMap& sheets) override;
    // Throws io::IOException for another magic or a bad data size, lang::Exception
    // for a part whose sprite no sheet has, and the stream's end-of-file error.
    CompoSpriteSet* loadCompositeSet(io::InputStream* stream, const SheetMap& sheets) override;
    // Always null: chunk files carry no index.
    util::JSON* loadCompoSpriteIndex(const std::string& path) override;

    // The sprite records of every version 1 "SPRT" chunk of data added to sheet. A
    // stream without the "VX4T" magic adds nothing. With a path, each chunk's image
    // is taken from the data file's folder: loaded with a context, only named
    // without one.
    static void readSheet(gr::Context* context, io::InputStream* data, SpriteSheet* sheet, const std::string& path);
};

}  // namespace game

// The sheet loader for JSON files: texture atlases in the JSON array layout (one
// sheet per document, or several under "spriteSheets"), composite-sprite documents
// and their index.
#pragma once

#include <string>
#include <vector>

#include <game/SheetLoader.h>

namespace game {

class SheetLoaderJSON : public SheetLoader {
public:
    SheetLoaderJSON();
    ~SheetLoaderJSON() override;

    SpriteSheet* loadSpriteSheet(gr::Context* context, const std::string& path) override;
    // "meta"."image" is not read.
    SpriteSheet* loadSpriteSheet(gr::Context* context, io::InputStream* data, io::InputStream* image) override;
    // One sheet per element of "spriteSheets", or the document's one sheet.
    std::vector<lang::Ptr<SpriteSheet>> loadSpriteSheets(gr::Context* context, const std::string& path) override;
    void loadSprites(const std::string& path, SpriteSheet* sheet) override;
    CompoSpriteSet* loadCompositeSet(const std::string& path, const SheetMap& sheets) override;
    // Null when the document has neither "compo" nor "compos". Items are added last
    // to first (the first item draws on top); an item whose sprite no sheet has is
    // logged "Could not find sprite %s" and left out.
    CompoSpriteSet* loadCompositeSet(io::InputStream* stream, const SheetMap& sheets) override;
    // Null without "compo" and "compos"; otherwise composite name -> {"items", "sheet"}
    // (a null value for an empty list).
    util::JSON* loadCompoSpriteIndex(const std::string& path) override;

    // The frames of an atlas document added to sheet. With a path, "meta"."image" is
    // loaded first (from the JSON file's folder) through context.
    static void readAtlas(gr::Context* context, const util::JSON& document, SpriteSheet* sheet,
                          const std::string& path);
    // One sheet per element of the document's "spriteSheets", or its one sheet.
    static std::vector<lang::Ptr<SpriteSheet>> readSheetList(gr::Context* context, const util::JSON& document,
                                                             const std::string& path);
    // The composite reader over a parsed document.
    static CompoSpriteSet* readCompositeSet(const util::JSON& document, const SheetMap& sheets);
    // The index of a parsed composite document.
    static util::JSON* readCompoSpriteIndex(const util::JSON& document);
};

}  // namespace game

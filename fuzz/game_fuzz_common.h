// Shared pieces of the game toolkit's fuzz targets: a recording context (no GL),
// sheets holding sprites under the names the seeds use, and a pass that measures
// and draws everything a reader produced, so that bad values reach the geometry.
#pragma once

#include <string>

#include <game/CompoSpriteSet.h>
#include <game/SheetLoader.h>
#include <game/SpriteSheet.h>
#include <game/test/RecordingContext.h>
#include <io/ByteArrayInputStream.h>

namespace gamefuzz {

inline lang::Ptr<io::ByteArrayInputStream> stream(const uint8_t* data, size_t size) {
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(data, size);
    in->setName("fuzz");
    return in;
}

// Two sheets sharing a name, so the lookup order matters.
inline game::SheetLoader::SheetMap sheets(gametest::RecordingContext& context) {
    game::SheetLoader::SheetMap map;
    const char* names[] = {"a", "b", "p", "wing", "body", "head", "A", "B", "C"};
    for (const char* key : {"a", "b"}) {
        lang::Ptr<gr::Image> image = context.createImage(64, 32, 0, img::SurfaceFormat(), 0);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        for (const char* n : names) sheet->addSprite(n, 1, 2, 5, 3, 2, 1, 0);
        map[key] = sheet;
    }
    return map;
}

inline void drawAll(gr::Context* context, const game::SpriteSheet& sheet) {
    for (const auto& s : sheet.getSprites()) {
        s.second->draw(context, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT), 1, 2);
        s.second->drawScaled(context, game::Anchor(game::Anchor::BOTTOM, game::Anchor::HCENTER), 0, 0, 2, -1);
    }
}

inline void drawAll(gr::Context* context, const game::CompoSpriteSet& set) {
    for (const auto& c : set.getCompoSprites()) {
        game::CompoSprite& compo = *c.second;
        compo.updateBounds();
        compo.draw(context, game::Anchor(game::Anchor::VCENTER, game::Anchor::RIGHT), 3, 4);
        compo.getSpriteEntry(c.first);
        compo.getEntry(compo.getEntryCount());
    }
}

}  // namespace gamefuzz

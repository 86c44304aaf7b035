// The part lookup of the composite readers: the sprite of that name in the first
// sheet, in the map's key order, that has one.
#pragma once

#include <game/SheetLoader.h>

namespace game {
namespace detail {

inline Sprite* findSprite(const SheetLoader::SheetMap& sheets, const std::string& name) {
    for (const auto& entry : sheets) {
        if (!entry.second) continue;
        if (Sprite* s = entry.second->getSprite(name)) return s;
    }
    return nullptr;
}

}  // namespace detail
}  // namespace game

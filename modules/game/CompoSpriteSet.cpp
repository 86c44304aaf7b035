/*
 * Keeps composites in a map by name; adding under a taken name replaces the entry, and a lookup
 * never inserts one.
 */
#include <game/CompoSpriteSet.h>

namespace game {

CompoSpriteSet::CompoSpriteSet() = default;

CompoSpriteSet::~CompoSpriteSet() = default;

void CompoSpriteSet::add(const std::string& name, CompoSprite* compo) { compos_[name] = compo; }

CompoSprite* CompoSpriteSet::getCompoSprite(const std::string& name) const {
    auto it = compos_.find(name);
    return it == compos_.end() ? nullptr : it->second.ptr();
}

}  // namespace game

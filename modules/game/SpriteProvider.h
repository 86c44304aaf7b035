// The role of turning a sprite name into a sprite (the resource manager plays it).
#pragma once

#include <string>

namespace game {

class Sprite;

class SpriteProvider {
public:
    virtual ~SpriteProvider();
    // Borrowed; null for an unknown name.
    virtual Sprite* getSprite(const std::string& name) = 0;
};

}  // namespace game

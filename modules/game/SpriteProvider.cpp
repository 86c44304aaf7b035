/*
 * Holds the interface's virtual destructor, defined here once for every including file.
 */
#include <game/SpriteProvider.h>

namespace game {

SpriteProvider::~SpriteProvider() = default;

}  // namespace game

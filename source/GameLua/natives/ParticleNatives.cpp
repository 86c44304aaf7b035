// Natives that drive the particle systems: the menu list's drawing, motion and
// scale, the in-game switch and the horizontal limits.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>
#include <GameLua/Particles.h>
#include <lua/detail/TruncateToInt.h>

namespace gamelua {

void addParticleNatives(NativeBindings& rows) {
    rows["drawMenuParticlesNative"] = typed(&GameLua::drawMenuParticlesNative);
    rows["updateMenuParticlesNative"] = typed(&GameLua::updateMenuParticlesNative);
    rows["setMenuParticlesScale"] = typed(&GameLua::setMenuParticlesScale);
    rows["enableInGameParticlesNative"] = typed(&GameLua::enableInGameParticlesNative);
    rows["setLevelLimits"] = typed(&GameLua::setLevelLimits);
    rows["setParticleSystemLimits"] = typed(&GameLua::setParticleSystemLimits);
}

}  // namespace gamelua

void GameLua::drawMenuParticlesNative() { particles->draw(context, 0); }

void GameLua::updateMenuParticlesNative(float dt) { particles->updateMenuParticles(context, dt); }

void GameLua::setMenuParticlesScale(float scale) { particles->setMenuScale(scale); }

// Only stores the switch; the particle system itself is not told, so its particles are not cleared
// by this call.
void GameLua::enableInGameParticlesNative(bool enabled) { inGameParticlesEnabled = enabled; }

// The arguments come as left, top, right, but are stored as left, right, top; the fourth is
// ignored. For -10.7, 5.9, 20.3 the array holds -10, 20, 5, while the particles get the uncut
// -10.7 and 20.3.
void GameLua::setLevelLimits(float left, float top, float right, float) {
    levelLimits[0] = lua::detail::truncateToInt(left);
    levelLimits[1] = lua::detail::truncateToInt(right);
    levelLimits[2] = lua::detail::truncateToInt(top);
    particles->setLimits(left, right);
}

// Reaches the same setLimits as setLevelLimits but leaves levelLimits alone, so the particles can
// have a range other than the level's.
void GameLua::setParticleSystemLimits(float minX, float maxX) { particles->setLimits(minX, maxX); }

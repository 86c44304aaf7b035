// The game's particle systems, the Lua global "particles": short-lived sprites
// emitted in bursts from the named definitions of "particleTable". Two in-game
// lists in world pixels (behind and in front of the objects) and one menu list in
// screen pixels. Main thread only; owned by GameLua.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <game/Sprite.h>
#include <lang/Ptr.h>
#include <lua/LuaObject.h>

namespace game {
class Resources;
}
namespace gr {
class Context;
}
class GameLua;

// One entry of particleTable.particles, read once and cached by name. Angles in
// radians, velocities in pixels per second, times in seconds.
struct ParticleDefinition {
    std::string name;
    std::vector<std::string> sprites;
    bool animated = false;  // animation = "lifeTime": the sprites are frames over the life
    float minVelocity = 0, maxVelocity = 0;
    float minAngularVelocity = 0, maxAngularVelocity = 0;
    bool scaleBackAndForth = false;
    float minScaleBegin = 0, maxScaleBegin = 0;
    float minScaleEnd = 0, maxScaleEnd = 0;
    float lifeTime = 0;
    float gravityX = 0, gravityY = 0;  // pixels per second squared
    float minEmitterAngle = 0, maxEmitterAngle = 0;
    float minAngle = 0, maxAngle = 0;
    bool ignoreLimits = false;
    float emitAreaScaleX = 0, emitAreaScaleY = 0;
    float offsetX = 0, offsetY = 0;  // fractions of half the emission area
    float emitAreaHoleW = 0, emitAreaHoleH = 0;  // fractions of the emission area; 0: filled
};

// One live particle. Positions are world pixels (kinds 1, 2) or screen pixels (kind 0).
struct Particle {
    std::string typeName;
    std::string spriteName;
    float x = 0, y = 0;
    float velocityX = 0, velocityY = 0;
    float angle = 0;
    float angularVelocity = 0;
    float scaleBegin = 0, scaleEnd = 0;
    float scale = 0;
    // Counted: a released sheet leaves a sprite that draws nothing until
    // Particles::restoreSprites resolves the name again.
    lang::Ptr<game::Sprite> sprite;
    float age = 0;
    float lifeTime = 0;
    int frame = 1;  // 1-based
    int kind = 1;   // 0 menu, 1 front, 2 back
    bool animated = false;
};

class Particles : public lua::LuaObject {
public:
    // The most particles one list holds even when a definition ignores the
    // throttle, so that a script's count cannot exhaust memory.
    static constexpr size_t HARD_LIST_LIMIT = 2000;

    // game and resources are not owned and outlive the object; the constructor
    // publishes the object as the global "particles".
    Particles(lua::LuaState* state, GameLua* game, game::Resources* resources);
    ~Particles() override;

    // --- the Lua methods
    // kind 0: menu, 2: behind the objects, any other: in front. force skips the
    // horizontal limits. A fractional count emits its rounded-up number.
    void addParticles(const std::string& name, float count, float x, float y, float width, float height,
                      float angle, int kind, bool force);
    void clearGameParticlesNative() { clearGameParticles(); }
    void clearMenuParticlesNative() { clearMenuParticles(); }
    void clearParticleCache();

    // Advances the front and back lists (the frame, while physics runs); dt in seconds.
    void updateGameParticles(gr::Context* context, float dt);
    // Menu particles move in proportion to the context's height (768 pixels: 1x).
    void updateMenuParticles(gr::Context* context, float dt);
    // layer 2: behind the objects, 1: in front, 0: the menu; others draw nothing.
    // Resets the context's draw state after a list.
    void draw(gr::Context* context, int layer);
    void clearGameParticles();
    void clearMenuParticles();
    void setMenuScale(float scale) { menuScale = scale; }
    float getMenuScale() const { return menuScale; }
    // Horizontal range of the in-game particles, world pixels.
    void setLimits(float minX, float maxX);
    float getLimitMinX() const { return limitMinX; }
    float getLimitMaxX() const { return limitMaxX; }
    // Resolves every particle's sprite by its name again (after sheets were
    // released or reloaded); an unknown name leaves it null.
    void restoreSprites();
    // No particles, definitions or warnings; the first scale and limits.
    void reset();

    const std::vector<Particle>& getFrontParticles() const { return frontParticles; }
    const std::vector<Particle>& getBackParticles() const { return backParticles; }
    const std::vector<Particle>& getMenuParticles() const { return menuParticles; }
    const std::map<std::string, ParticleDefinition>& getDefinitions() const { return definitions; }

private:
    // The cached definition of name, read from particleTable the first time; the
    // binding's LuaException when a level of the path is not a table.
    const ParticleDefinition& definitionOf(const std::string& name);
    void emit(const ParticleDefinition& def, std::vector<Particle>& list, int kind, float count, float x, float y,
              float width, float height, float angle, bool force);
    void updateList(std::vector<Particle>& list, float dt, float factor, bool inGame);
    void drawList(gr::Context* context, const std::vector<Particle>& list, int layer);
    void drawMenuList(gr::Context* context);

    GameLua* game;
    game::Resources* resources;
    float menuScale = 1.0f;
    float limitMinX = 0, limitMaxX = 0;
    std::vector<Particle> frontParticles;
    std::vector<Particle> backParticles;
    std::vector<Particle> menuParticles;
    std::map<std::string, ParticleDefinition> definitions;
    std::set<std::string> warnedDefinitions;  // names already logged as unusable
};

// The game's particle systems: the in-game lists in front of and behind the
// objects and the menu list, emitted from the definitions of "particleTable".
#pragma once

namespace lua {
class LuaState;
}
namespace game {
class Resources;
}
namespace gr {
class Context;
}
class GameLua;

class Particles {
public:
    Particles(lua::LuaState* state, GameLua* game, game::Resources* resources);
    ~Particles();

    // Advances the front and back lists (the frame, while physics runs).
    void updateGameParticles(gr::Context* context, float dt);
    void updateMenuParticles(gr::Context* context, float dt);
    // layer 2: behind the objects, 1: in front, 0: the menu; others draw nothing.
    void draw(gr::Context* context, int layer);
    void clearGameParticles();
    void clearMenuParticles();
    void setMenuScale(float scale);

private:
    lua::LuaState* state_;
    GameLua* game_;
    game::Resources* resources_;
    float menuScale_ = 1.0f;
};

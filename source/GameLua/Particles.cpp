#include <GameLua/Particles.h>

Particles::Particles(lua::LuaState* state, GameLua* game, game::Resources* resources)
    : state_(state), game_(game), resources_(resources) {}

Particles::~Particles() = default;

void Particles::updateGameParticles(gr::Context*, float) {}
void Particles::updateMenuParticles(gr::Context*, float) {}
void Particles::draw(gr::Context*, int) {}
void Particles::clearGameParticles() {}
void Particles::clearMenuParticles() {}
void Particles::setMenuScale(float scale) { menuScale_ = scale; }

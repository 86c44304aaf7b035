// The game's play state put back to what construction left, after the natives
// changed every part of it.
#include "GameLuaFixture.h"

#include <sstream>

#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/Box2DPort.h>

namespace gameluatest {
namespace {

// Checks that resetPlayState() brings the game back to its state right after construction.
// playState() writes the relevant fields of the game, its particles, the physics port and the app
// into one string. The test takes that string when the game is new, changes the fields through a
// script, resets, and compares. A field that is not written there is not checked, so new play
// state needs an entry in it and a change in the script.
struct ResetPlayState : GameLuaTest {
    // The fields the natives change, as one text.
    std::string playState() {
        // Labels and blanks keep neighbouring numbers apart, so 1 then 23 cannot read like 12 then
        // 3. Floats print with the stream's default six significant digits, so smaller differences
        // do not show.
        std::ostringstream out;
        out << "objects " << game->objectsByName.size() << " bodies " << game->world->GetBodyCount() << " joints "
            << game->joints.size() << " " << game->world->GetJointCount() << " vertices " << game->vertexBuffer.size()
            << " layers " << game->backgroundLayers.size() << " " << game->foregroundLayers.size() << " sky "
            << game->skyColor[0] << " trail " << game->trajectoryPoints[0].size() << " group "
            << game->trajectoryGroup << " particles " << game->particles->getMenuParticles().size() << " "
            << game->particles->getMenuScale() << " " << game->particles->getLimitMaxX() << " handler "
            << (game->dynamicHandler ? "yes" : "no") << " flags " << game->physicsEnabled << game->editing
            << game->appUpdatesStopped << " background " << game->backgroundColor << " scales "
            << game->physicsSimulationScale << " " << game->worldScale << " top-left " << game->topLeft[0] << " "
            << game->topLeft[1] << " limits " << game->levelLimits[1] << " translation "
            << gamelua::box2dport::maxTranslation() << " app " << app->zoom << " " << app->maxWorldScale << " "
            << app->minWorldScale << " " << app->smoothZooming << " " << app->multitouchMouseWheelSimulation;
        return out.str();
    }
};

TEST_F(ResetPlayState, EveryNativeChangeIsUndone) {
    makeGame();
    const std::string fresh = playState();
    run("objects.world = {} objects.joints = {}\n"
        "createBox('a', '', 10, 10, 20, 20, 1, 0.5, 0.1, false, true, 2)\n"
        "createBox('b', '', 40, 10, 20, 20, 1, 0.5, 0.1, false, true, 2)\n"
        "createJoint(0, 0, 0, 0, 0, 0, 0, 0, 0, {type = 1, name = 'j', end1 = 'a', end2 = 'b'})\n"
        "addVertex(1, 2) addVertex(3, 4)\n"
        "startNewTrajectory() addToTrajectory(0, 1, 2)\n"
        "setPhysicsEnabled(true) setEditing(true) stopAppUpdates()\n"
        "setBGColor(0.5, 0.5, 0.5) setPhysicsSimulationScale(2) setWorldScale(3) setTopLeft(5, 6)\n"
        "setLevelLimits(1, 200, 3, 0) setMaxTranslation(7) setMaxWorldScale(2) setMinWorldScale(1)\n"
        "enableSmoothZooming(true) setIsMultitouchMouseWheelSimulationEnabled(true)\n"
        "setMenuParticlesScale(4) setParticleSystemLimits(-10, 10)\n"
        "createDynamicHandler('dh')");
    // Set directly on the app, as the script above calls nothing that sets the zoom itself.
    app->zoom = 2;
    // Guards the comparison below: if the script had changed nothing, a reset that did nothing
    // would pass too. It proves only that at least one field differs.
    ASSERT_NE(playState(), fresh);
    game->resetPlayState();
    EXPECT_EQ(playState(), fresh);
    // The new world takes a level as the first one did.
    run("createBox('a', '', 10, 10, 20, 20, 1, 0.5, 0.1, false, true, 2)");
    // The name 'a' was already in use before the reset. A count of exactly 1 shows that the old
    // objects are gone and the name is free again.
    EXPECT_EQ(game->objectsByName.size(), 1u);
    // Nothing is compared here; the step only has to run through with the new body in the new
    // world.
    game->stepWorld(1.0f / 30);
}

}  // namespace
}  // namespace gameluatest

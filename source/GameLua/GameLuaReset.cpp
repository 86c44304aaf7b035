// The game's play state put back to what construction leaves, for programs that
// run many independent script sessions on one game object (the fuzz targets).
#include <GameLua/GameLua.h>

#include <GameLua/DynamicHandler.h>
#include <GameLua/GameApp.h>
#include <GameLua/MaskedImage.h>
#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/Box2DPort.h>
#include <lang/Clock.h>

namespace {

// Box2D's translation limit before any level sets it: a process-wide value.
const float INITIAL_MAX_TRANSLATION = gamelua::box2dport::maxTranslation();

}  // namespace

void GameLua::resetPlayState() {
    clearLevel();
    postStepQueue.clear();
    pendingContactError = nullptr;
    world.reset();
    world = gamelua::box2dport::createWorld(b2Vec2(0, 20), this, this);
    gamelua::box2dport::setMaxTranslation(INITIAL_MAX_TRANSLATION);
    vertexBuffer.clear();
    maskedImages.clear();
    backgroundLayers.clear();
    foregroundLayers.clear();
    for (float* color : {skyColor, groundColor}) color[0] = color[1] = color[2] = 0;
    for (auto& points : trajectoryPoints) points.clear();
    for (auto& puffs : trajectoryPuffs) puffs.clear();
    trajectoryGroup = 0;
    if (particles) particles->reset();
    dynamicHandler = nullptr;

    appUpdatesStopped = false;
    deterministicPhysics = false;
    inGameParticlesEnabled = true;
    backgroundColor = 0xFFFFFFFFu;
    moverBufferIndex = 0;
    physicsSimulationScale = 1.0f;
    physicsEnabled = false;
    levelLoading = false;
    editing = false;
    topLeft[0] = topLeft[1] = 0;
    physicsTimeAccumulator = 0;
    worldScale = 1.0f;
    impactDivisor = 10.0f;
    levelLimits[0] = levelLimits[1] = levelLimits[2] = 0;
    localNotificationCallback.clear();
    gameTimerStart = static_cast<uint64_t>(lang::currentTimeMillis());
    gameTimerMillisStart = -1;

    // The application fields the natives write.
    app->zoom = app->previousZoom = 1.0f;
    app->multitouchMouseWheelSimulation = false;
    app->maxWorldScale = 100.0f;
    app->minWorldScale = 0.01f;
    app->zoomFrom = app->zoomTo = 0;
    app->zoomEasingTime = app->zoomEasingDuration = -1;
    app->smoothZooming = false;
}

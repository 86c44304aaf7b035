// The game object's frame: the fixed-step world, interpolation, the object pass,
// the scripts' update and draw, and the other entry points of the application.
#include <GameLua/GameLua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/FrameTimingHook.h>
#include <GameLua/GameApp.h>
#include <GameLua/Particles.h>
#include <GameLua/detail/Box2DPort.h>
#include <GameLua/detail/ChunkRunner.h>
#include <GameLua/detail/FieldKeys.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/InputStream.h>
#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lua/LuaStackGuard.h>
#include <lua/detail/RawFields.h>
#include <lua/detail/TablePrefetch.h>

namespace {

constexpr float STEP = 1.0f / 30;
constexpr float SAMPLE_WINDOW = 2.0f / 30;
constexpr float STEPS_PER_SECOND = 29.999998f;
constexpr float PI = 3.14159265f;

float positiveAngle(float angle) {
    float a = std::fmod(angle, 2 * PI);
    return a < 0 ? a + 2 * PI : a;
}

}  // namespace

void GameLua::update(float dt) {
    if (appUpdatesStopped) return;

    float factor = 1;
    const bool releaseBuild = isBoolean("releaseBuild") && get<bool>("releaseBuild");
    if (!releaseBuild && isNumber("g_debug_bulletTimeFactor")) factor = get<float>("g_debug_bulletTimeFactor");
    if (isNumber("g_bulletTimeFactor")) factor *= get<float>("g_bulletTimeFactor");
    const float scaledDt = dt * factor;

    audio::AudioOutput* output = resources->getAudioOutput();
    if (app->audioActive && output && isTable("settings")) {
        const lua::LuaTable settings = tableField("settings");
        const bool music = settings.isBoolean("musicEnabled") && settings.get<bool>("musicEnabled");
        const bool sfx = settings.isBoolean("sfxEnabled") && settings.get<bool>("sfxEnabled");
        if (music || sfx) resources->startAudioOutput();
    }
    localNotifications->update();

    publishFrameValues(releaseBuild, output);

    if (physicsEnabled) updatePhysics(dt, factor, scaledDt);

    call("update", scaledDt, dt);

    if (physicsEnabled && particles) particles->updateGameParticles(context, scaledDt);

    applyCloudConfiguration();
    paymentRetryStep();
}

void GameLua::publishFrameValues(bool releaseBuild, audio::AudioOutput* output) {
    // Field names by index into frameKeys; the track tables' names follow
    // TRACK0 in track order.
    enum { SCREEN_WIDTH, SCREEN_HEIGHT, TEXTURE_MEMORY, AUDIO_DEBUG, TRACK_NUMBER, CLIP_COUNT, TOUCHES, TOUCH_COUNT,
           X, Y, TRACK0 };
    constexpr int TRACKS = 8;
    if (!frameKeys) {
        frameKeys.reset(new gamelua::detail::FieldKeys(
            getState(), {"screenWidth", "screenHeight", "statisticsAllocatedTextureMemory", "audioDebugData",
                         "trackNumber", "clipCount", "touches", "touchcount", "x", "y", "trackDebugData0",
                         "trackDebugData1", "trackDebugData2", "trackDebugData3", "trackDebugData4",
                         "trackDebugData5", "trackDebugData6", "trackDebugData7"}));
    }
    lua_State* L = getState()->getLuaState();
    const lua::LuaStackGuard guard(L);
    lua_checkstack(L, frameKeys->size() + 6);
    const gamelua::detail::KeyedWrites keys(L, frameKeys->pushAll(L));
    push();
    const int game = lua_gettop(L);

    keys.setNumber(game, SCREEN_WIDTH, static_cast<float>(context->getWidth()));
    keys.setNumber(game, SCREEN_HEIGHT, static_cast<float>(context->getHeight()));
    keys.setNumber(game, TEXTURE_MEMORY,
                   static_cast<float>(static_cast<double>(context->getStatistics().textureMemory) / 1048576.0));

    if (app->zoom != app->previousZoom) {
        set("zoomLevel", get<float>("zoomLevel") + (app->zoom - app->previousZoom) * 0.5f);
    }

    // Made at their final sizes: a table grown key by key reallocates its hash
    // part at each power of two. Their keys come out of pairs in the same order.
    if (!releaseBuild) {
        lua_createtable(L, 0, TRACKS);
        const int debug = lua_gettop(L);
        for (int i = 0; i < TRACKS; ++i) {
            lua_createtable(L, 0, 2);
            const int track = lua_gettop(L);
            keys.setNumber(track, TRACK_NUMBER, static_cast<float>(i));
            keys.setNumber(track, CLIP_COUNT, static_cast<float>(output ? output->getPlayingCount(i) : -1));
            keys.setValue(debug, TRACK0 + i, track);
            lua_pop(L, 1);
        }
        keys.setValue(game, AUDIO_DEBUG, debug);
        lua_pop(L, 1);
    }

    lua_createtable(L, 0, 0);
    const int touches = lua_gettop(L);
    for (const framework::TouchEvent& touch : app->getTouches()) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", static_cast<int>(reinterpret_cast<uintptr_t>(touch.identity)));
        lua_pushstring(L, key);
        lua_createtable(L, 0, 2);
        const int t = lua_gettop(L);
        keys.setNumber(t, X, static_cast<float>(touch.x));
        keys.setNumber(t, Y, static_cast<float>(touch.y));
        lua_rawset(L, touches);
    }
    keys.setValue(game, TOUCHES, touches);
    keys.setNumber(game, TOUCH_COUNT, static_cast<float>(app->getTouches().size()));
}

void GameLua::updatePhysics(float dt, float factor, float scaledDt) {
    physicsTimeAccumulator += dt;
    call("updateLevelEffects", scaledDt);

    const float step = factor * STEP;
    gamelua::FrameTimingHook::Scope timedLoop(gamelua::FrameTimingHook::PHYSICS);
    while (physicsTimeAccumulator >= STEP) {
        // Taken before the step: a level loaded by the step's contact callbacks
        // (run after it) starts with the empty accumulator of a fresh level.
        physicsTimeAccumulator -= STEP;
        {
            gamelua::FrameTimingHook::Scope timedStep(gamelua::FrameTimingHook::STEP);
            stepWorld(step);
        }
        call("removeBlocks");
        // No script runs in these walks: the records cannot change under them.
        for (GameObject* o : objectsByName.inOrder()) {
            if (!o->pendingVelocity) continue;
            if (o->body && o->body->GetType() != b2_staticBody) {
                o->body->SetLinearVelocity(b2Vec2(o->pendingVelocityX, o->pendingVelocityY));
            }
            o->pendingVelocity = false;
        }
        if (physicsTimeAccumulator <= SAMPLE_WINDOW) {
            moverBufferIndex = moverBufferIndex == 0 ? 1 : 0;
            for (GameObject* o : objectsByName.inOrder()) {
                if (!o->body || !o->body->IsAwake()) continue;
                GameObject::Snapshot& s = o->snapshots[moverBufferIndex];
                s.x = o->body->GetPosition().x;
                s.y = o->body->GetPosition().y;
                s.angle = gamelua::box2dport::transformAngle(*o->body);
                if (o->controllable && o->body->GetMass() != 0) o->body->SetBullet(true);
            }
        }
    }
    world->ClearForces();
    timedLoop.finish();

    warmRecords();
    const float alpha = physicsTimeAccumulator * STEPS_PER_SECOND;
    for (GameObject* o : objectsByName.inOrder()) {
        if (o->body && o->body->IsAwake()) {
            const GameObject::Snapshot& cur = o->snapshots[moverBufferIndex];
            const GameObject::Snapshot& prev = o->snapshots[moverBufferIndex == 0 ? 1 : 0];
            o->renderX = (1 - alpha) * prev.x + alpha * cur.x;
            o->renderY = (1 - alpha) * prev.y + alpha * cur.y;
            float prevAngle = prev.angle;
            if (std::fabs(cur.angle - prevAngle) >= PI) prevAngle += cur.angle > prevAngle ? 2 * PI : -2 * PI;
            o->renderAngle = (1 - alpha) * prevAngle + alpha * cur.angle;
        }
        if (o->destroyTimerActive) {
            o->destroyTimer -= scaledDt;
            if (o->destroyTimer <= 0) {
                objectsTable.get<lua::LuaTable>("world").get<lua::LuaTable>(o->name).set("strength", 0);
                if (deadBlocks.isEmpty()) deadBlocks = lua::LuaTable(getState());
                deadBlocks.set(o->name, o->table);
                o->destroyTimerActive = false;
            }
        }
    }

    if (physicsEnabled) objectPass(scaledDt);

    if (!joints.empty()) writeJointAnchors();
}

void GameLua::writeJointAnchors() {
    const lua::LuaTable jointTables = objectsTable.get<lua::LuaTable>("joints");
    enum { X1, Y1, X2, Y2 };
    if (!jointKeys) jointKeys.reset(new gamelua::detail::FieldKeys(getState(), {"x1", "y1", "x2", "y2"}));
    lua_State* L = getState()->getLuaState();
    const lua::LuaStackGuard guard(L);
    lua_checkstack(L, jointKeys->size() + 5);
    const gamelua::detail::KeyedWrites keys(L, jointKeys->pushAll(L));
    jointTables.push();
    const int tables = lua_gettop(L);
    for (const JointRecord& j : joints) {
        if (!j.joint) continue;
        const b2Vec2 a = j.joint->GetAnchorA(), b = j.joint->GetAnchorB();
        lua_pushlstring(L, j.name.data(), j.name.size());
        lua_rawget(L, tables);
        if (!lua_istable(L, -1)) jointTables.get<lua::LuaTable>(j.name);  // throws its error
        const int jt = lua_gettop(L);
        if (j.coordType != 2) {
            keys.setNumber(jt, X1, a.x);
            keys.setNumber(jt, Y1, a.y);
            keys.setNumber(jt, X2, b.x);
            keys.setNumber(jt, Y2, b.y);
        }
        lua_pop(L, 1);
    }
}

void GameLua::warmRecords() const {
    // A frame's drawing and presenting push the records and bodies out of the
    // cache; the walks that follow read a few lines of each. Asking for all of
    // them in one tight loop lets their misses overlap.
    for (const GameObject* o : objectsByName.inOrder()) {
        __builtin_prefetch(o);
        __builtin_prefetch(&o->table);
        __builtin_prefetch(&o->snapshots);
        __builtin_prefetch(&o->pendingVelocity);
        if (const b2Body* body = o->body) {
            const char* at = reinterpret_cast<const char*>(body);
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
            __builtin_prefetch(at + 128);
        }
    }
}

void GameLua::objectPass(float scaledDt) {
    bool moving = false, awake = false, zeroTolerance = false;
    if (!objectsByName.empty()) objectsTable.get<lua::LuaTable>("world");
    const int controllables = std::max(static_cast<int>(controllableObjects.size()), 1);

    // The scripts' animation callbacks may remove any object, make another under
    // the same name or load a level. The pass walks the records that existed when
    // it began; none is freed before the pass ends (retireObject), and after each
    // callback a record that left the level is not touched again.
    struct PassScope {
        GameLua& game;
        explicit PassScope(GameLua& g) : game(g) { ++game.objectPassDepth; }
        ~PassScope() {
            if (--game.objectPassDepth > 0) return;
            for (GameObject* o : game.retiredObjects) delete o;
            game.retiredObjects.clear();
        }
    } scope(*this);
    const std::vector<GameObject*> visit = objectsByName.inOrder();

    // The fields the pass writes, by index into passKeys; those it writes for
    // every awake object come first.
    enum { X, Y, ANGLE, SLEEPING, SHOT, FROZEN, XVEL, YVEL };
    constexpr int ALWAYS_WRITTEN = SLEEPING + 1;
    if (!passKeys) {
        passKeys.reset(new gamelua::detail::FieldKeys(
            getState(), {"x", "y", "angle", "sleeping", "shot", "frozen", "xVel", "yVel"}));
    }
    lua_State* L = getState()->getLuaState();
    // The keys stay on the stack for the whole pass (the script calls leave
    // the stack as they found it); the guard pops them at the end. The tables
    // are written in place, through the pointers the first walk takes.
    const lua::LuaStackGuard passGuard(L);
    lua_checkstack(L, passKeys->size() + 4);
    const int firstKey = passKeys->pushAll(L);
    const lua::detail::RawFields keys(L, firstKey, passKeys->size());

    // The pass is bound by cache misses on the tables of objects visited a
    // frame ago. A first walk asks for the tables' headers together; the
    // second asks for the slots of the fields always written a few objects
    // ahead of the one it writes, and for their chains' next slots nearer.
    // Each record keeps where those fields were in its table last frame: the
    // writes go there directly when the slot still holds the field.
    const lua::detail::TablePrefetch prefetch(L, firstKey, ALWAYS_WRITTEN);
    std::vector<const void*>& tables = passTables;
    tables.assign(visit.size(), nullptr);
    for (size_t i = 0; i < visit.size(); ++i) {
        const GameObject* o = visit[i];
        if (o->dropped || !o->body || o->table.isEmpty()) continue;
        o->table.push();
        tables[i] = lua::detail::TablePrefetch::handle(L, -1);
        lua_pop(L, 1);
        lua::detail::TablePrefetch::header(tables[i]);
    }
    constexpr size_t AHEAD = 6, NEAR = 2;
    static_assert(ALWAYS_WRITTEN == sizeof(GameObject::passSlots) / sizeof(GameObject::passSlots[0]),
                  "a slot hint for each field always written");
    for (size_t i = 0; i < AHEAD && i < tables.size(); ++i) prefetch.slots(tables[i], visit[i]->passSlots);

    int n = 0;
    for (size_t at = 0; at < visit.size(); ++at) {
        GameObject* o = visit[at];
        ++n;
        // Every table of the walk is alive: its record's reference holds it
        // until the record is freed, which the pass delays to its end, and a
        // record's table is set once, when the record is made.
        if (at + AHEAD < tables.size()) prefetch.slots(tables[at + AHEAD], visit[at + AHEAD]->passSlots);
        if (at + NEAR < tables.size()) prefetch.chains(tables[at + NEAR], visit[at + NEAR]->passSlots);
        if (o->dropped || !o->body) continue;
        const std::string& name = o->name;
        b2Body& body = *o->body;
        if (o->table.isEmpty()) o->table.requireState();  // throws its error
        const void* const t = tables[at];
        float speed2 = 0;
        b2Vec2 velocity(0, 0);  // of an awake body; its direction goes to the animation callback
        if ((o->wasAwake || body.IsAwake()) && body.GetMass() > 0) {
            keys.setNumber(t, X, o->renderX, o->passSlots[X]);
            keys.setNumber(t, Y, o->renderY, o->passSlots[Y]);
            // Only a shot projectile (material 10) counts as moving by its flag.
            const bool shot = o->materialId == 10 && keys.isTrue(t, SHOT);
            if (o->renderY > 20 || (o->materialId != 10 && o->renderX < levelLimits[0]) ||
                o->renderX > levelLimits[1] ||
                (o->materialId != 10 && !o->controllable && o->renderY < levelLimits[2]))
                keys.setBoolean(t, FROZEN, true);
            const b2Vec2 v = body.GetLinearVelocity();
            speed2 = v.LengthSquared();
            velocity = v;
            if (speed2 > 0 && !o->controllable && !o->ignoredForMoving) zeroTolerance = true;
            const float spin = std::fabs(body.GetAngularVelocity());
            const bool isMoving = speed2 > 9 || (o->materialId == 10 && shot) || spin > 0.1f;
            if (isMoving && !o->ignoredForMoving) moving = true;
            if (isMoving && o->turnsWithMovement && std::fabs(v.x) > 3) o->mirrored = v.x >= 0;
            if (o->isCharacter && o->canGetUp && !o->gettingUp && speed2 < 4 && o->gettingUpTime <= 0 &&
                spin < 0.1f && !isObjectInJoint(name) && !o->drawUpright) {
                const float a = positiveAngle(body.GetAngle());
                if (a > PI / 4 && a < 1.75f * PI) {
                    o->gettingUp = true;
                    o->gettingUpTime = 3.0f;
                    call("setAnimationByName", name, "getting_up");
                    if (o->dropped) continue;
                }
            }
            if (o->controllable || o->isCharacter || o->materialId == 9 || o->materialId == 4) {
                keys.setNumber(t, XVEL, v.x);
                keys.setNumber(t, YVEL, v.y);
            }
            awake = true;
        }
        if (o->gettingUp) {
            o->gettingUpTime -= scaledDt;
            const float a = positiveAngle(body.GetAngle());
            const bool dynamic = body.GetType() != b2_staticBody;
            if (o->gettingUpTime > 0) {
                if (a < 0.1f || a > 6.183f) {
                    o->gettingUp = false;
                    o->gettingUpTime = 0;
                    if (dynamic) body.SetAngularVelocity(0);
                } else if (std::fabs(body.GetAngularVelocity()) < 2) {
                    body.SetAngularVelocity(a > 0 && a <= PI ? -2.0f : 2.0f);
                    body.SetAwake(true);
                }
            } else if (std::fabs(body.GetAngularVelocity()) > 0.1f) {
                o->gettingUp = false;
                o->gettingUpTime = 0;
                if (dynamic) body.SetAngularVelocity(0);
            }
        }
        if (o->animationCallback && !o->gettingUp) {
            const float direction = std::atan2(velocity.y, velocity.x) * 57.29578f;
            call("selectObjectAnimation", name, std::sqrt(speed2), direction, scaledDt);
            if (o->dropped) continue;
        }
        o->wasAwake = body.IsAwake();
        // Compared bit for bit: atan2 tells -0 from +0.
        const b2Rot& rotation = body.GetTransform().q;
        if (std::memcmp(&rotation.s, &o->passSin, sizeof(float)) != 0 ||
            std::memcmp(&rotation.c, &o->passCos, sizeof(float)) != 0) {
            o->passAngle = gamelua::box2dport::transformAngle(body);
            o->passSin = rotation.s;
            o->passCos = rotation.c;
        }
        keys.setNumber(t, ANGLE, o->passAngle, o->passSlots[ANGLE]);
        keys.setBoolean(t, SLEEPING, !body.IsAwake(), o->passSlots[SLEEPING]);
        if (o->shakeActive) {
            o->shakeTime += scaledDt;
            const float amplitude = std::min(o->shakeStrength * (1 - o->shakeTime) * o->shakeFactor, 4.0f);
            o->shakeAmplitude = amplitude;
            if (amplitude > 0.01f) {
                const float w = o->shakeFrequency * 5 + amplitude * 100;
                const float phase = static_cast<float>(n / controllables) * PI / 2;
                const float arg = o->shakeTime * w + phase;
                o->scaleX = o->baseScaleX + amplitude * std::sin(arg);
                o->scaleY = o->baseScaleY + amplitude * std::sin(arg + PI);
            } else {
                o->shakeActive = false;
                o->shakeStrength = o->shakeTime = o->shakeAmplitude = 0;
            }
        }
    }
    set("hasMovingObjects", moving);
    set("hasAwakeObjects", awake);
    set("hasMovingObjectsZeroTolerance", zeroTolerance);
}

void GameLua::applyCloudConfiguration() {
    if (!cloudConfiguration || !cloudConfiguration->pollCloudConfiguration() || cloudConfigurationApplied) return;
    cloudConfiguration->clearFetched();
    cloudConfigurationApplied = true;
    variantConfig->setIdentity(cloudConfiguration->getIdentity(), 300);
    variantConfig->downloadConfig();
    if (wexelAccount) wexelAccount->initializeIdentity();
    lua::LuaTable params(getState());
    params.set("serviceName", CloudConfiguration::identityServiceName());
    params.set("available", true);
    sendEvent("EID_SERVICE_AVAILABILITY_CHANGED", params);
    if (wexelAccount) wexelAccount->loginWexelId();
}

void GameLua::render() {
    if (appUpdatesStopped) return;
    call("draw");
}

void GameLua::loadGameLogic(const std::string& path) {
    try {
        lang::Ptr<io::InputStream> stream(openEncryptedBundleFile(app->getResourcePath(path), bundleKey));
        gamelua::detail::runChunk(getState(), stream.ptr(), stream->name(), this,
                                  gamelua::detail::ChunkSource::BUNDLE);
        call("updateValues");
        gameLogicLoaded = true;
    } catch (const lang::Exception& e) {
        lang::log::log("GameLua", "source/GameLua", "loadGameLogic", __LINE__, lang::log::ERROR,
                       "Loading gamelogic %s failed: %s", path.c_str(), e.what());
        // The analytics manager is missing when the cloud start-up failed.
        if (analyticsManager) analyticsManager->logEvent("Loading gamelogic failed", "Reason", e.what());
    }
}

void GameLua::createStartUpAssets() { call("createStartUpAssets"); }

void GameLua::activate(bool nowActive, int elapsedMs) {
    active = nowActive;
    if (gameLogicLoaded) {
        if (appSettings->hasKey("notifications") && !appSettings->getBool("notifications")) {
            removeAllLocalNotifications();
        }
        const char* name = nowActive ? "gameResumed" : "gamePaused";
        if (elapsedMs >= 1) {
            call(name, elapsedMs);
        } else {
            call(name);
        }
    }
    if (wexelAds) wexelAds->setActive(nowActive);
    if (active) variantConfig->downloadConfig();
    if (nowActive) startServerTime();
}

void GameLua::sendEvent(const std::string& eventId, const lua::LuaTable& params) {
    call("sendEvent", eventId, params);
}

void GameLua::openURL(const std::string&) {}

// The native record of one named physics object of the level: its body, its Lua
// table (objects.world[name]) and the state the frame drives (render pose,
// snapshots, righting, shake, destruction timer). Owned by GameLua by name.
#pragma once

#include <string>

#include <game/CompoSprite.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <lang/Ptr.h>
#include <lua/LuaTable.h>
#include <lua/detail/RawFields.h>

class b2Body;

struct GameObject {
    // The layer of a z order: truncated toward zero, saturated to the int range
    // (a NaN is layer 0).
    static int layerOf(float zOrder) {
        if (!(zOrder == zOrder)) return 0;
        if (zOrder >= 2147483520.0f) return 2147483520;
        if (zOrder <= -2147483520.0f) return -2147483520;
        return static_cast<int>(zOrder);
    }

    struct Snapshot {
        float x = 0, y = 0, angle = 0;
    };

    std::string name;
    b2Body* body = nullptr;  // owned by the world
    // Set when the record left the level while the object pass still holds it:
    // the pass frees it at its end (GameLua::retireObject).
    bool dropped = false;
    lua::LuaTable table;     // objects.world[name]
    // name as a Lua string in the registry, made by the first query that finds
    // the object, so queries push it without interning the text again.
    mutable lua::detail::RefBase nameString;

    // What the drawing shows. Counted, so a released sheet or set never leaves a
    // dangling pointer: its sprites then draw nothing until setSprite or
    // restoreSpriteReferences resolves the names again.
    std::string spriteName;
    lang::Ptr<game::Sprite> sprite;
    lang::Ptr<game::CompoSprite> compoSprite;
    bool isCompoSprite = false;
    // The texture sheet of a masked object (setTexture) and that sheet's image;
    // the object is drawn masked while texture is set.
    std::string textureName;
    lang::Ptr<gr::Image> texture;
    bool visible = true;
    float zOrder = 0;  // draw-order key; its truncation names the layer (layerOf)

    // Size given at creation, world units: radius -1 for all but circles.
    float radius = -1, width = 0, height = 0;
    bool isCircle = false;

    // Contact rules read by the filter and the damage model.
    bool collisionEnabled = true;
    bool noCollisionShake = false;
    bool noImmovableCollision = false;
    bool noControllableCollision = false;

    // The last two physics samples; GameLua::moverBufferIndex selects the newest.
    Snapshot snapshots[2];
    float renderX = 0, renderY = 0, renderAngle = 0;
    bool wasAwake = false;
    // The object pass's angle of the body's rotation (sine, cosine): a body at
    // rest between steps keeps its rotation, and the pass reuses the angle.
    float passSin = 0, passCos = 0, passAngle = 0;
    // Where the pass found x, y, angle and sleeping in the table last time
    // (checked before each use).
    lua::detail::RawFields::SlotHint passSlots[4] = {lua::detail::RawFields::NO_HINT, lua::detail::RawFields::NO_HINT,
                                                     lua::detail::RawFields::NO_HINT, lua::detail::RawFields::NO_HINT};

    // Behaviour set when the object is made.
    bool controllable = false;
    bool isCharacter = false;
    bool canGetUp = false;
    bool drawUpright = false;
    bool turnsWithMovement = false;
    bool ignoredForMoving = false;
    bool animationCallback = false;
    int materialId = 0;

    // Righting of a tipped-over character.
    bool gettingUp = false;
    float gettingUpTime = 0;
    bool mirrored = false;

    // Delayed destruction (seconds of scaled game time).
    bool destroyTimerActive = false;
    float destroyTimer = 0;

    // Squash and stretch after a hit.
    bool shakeActive = false;
    float shakeTime = 0;
    float shakeStrength = 0;
    float shakeAmplitude = 0;
    float shakeFrequency = 0;
    float shakeFactor = 1;
    float baseScaleX = 1, baseScaleY = 1;
    float scaleX = 1, scaleY = 1;

    // A velocity left by the contact code for the step after the solver ran.
    bool pendingVelocity = false;
    float pendingVelocityX = 0, pendingVelocityY = 0;
};

// The records of a level's theme: one background or foreground layer of tiled
// sprites (ThemeLayer) and the free sprites the game logic places on a layer
// (ThemeSprite). Value records owned by GameLua's two layer lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <game/Sprite.h>
#include <lang/Ptr.h>

namespace game {
class Resources;
}

struct ThemeSprite {
    // The sprite looked up by spriteId; null when unknown. Counted, so a sprite
    // whose sheet was released stays valid memory (it then draws nothing) until
    // restoreSprites looks it up again. The drawing itself goes by spriteId.
    lang::Ptr<game::Sprite> sprite;
    float x = 0, y = 0;  // theme units: the drawing multiplies them by physicsSimulationScale
    float scaleX = 1, scaleY = 1;
    float angle = 0;          // radians, kept in 0..2 pi by rotateThemeSprites
    float rotationSpeed = 0;  // radians per second
    bool mirrored = false;
    std::string name;  // not unique: the natives act on the first match
    std::string spriteId;

    // Looks sprite up again by spriteId (after sheets were released or reloaded).
    void restoreSprites(game::Resources& resources);
};

struct ThemeLayer {
    std::string name;
    std::vector<std::string> frameNames;  // sprite names of the animation frames
    // Metrics of the current frame's sprite, cached at a frame change (0 when unknown).
    int16_t height = 0;
    int16_t width = 0;  // the tile step
    int16_t pivotX = 0;
    int16_t pivotY = 0;
    float parallax = 1.0f;  // for a screen-anchored layer: its angle in radians
    float scrollSpeed = 0;  // pixels per 1/60 s
    float scale = 1.0f;
    float scrollOffset = 0;
    bool tiled = true;
    bool screenAnchored = false;
    float offsetX = 0, offsetY = 0;
    int frameCount = 1;
    int currentFrame = 0;
    float frameDuration = 0;  // seconds per frame
    float frameTimer = 0;     // seconds since the last frame change
    std::vector<ThemeSprite> themeSprites;

    // The name of the shown frame; empty (an unknown sprite) when currentFrame
    // lies outside frameNames (a frame count larger than the list).
    const std::string& currentFrameName() const;
    // Reads width, height and both pivots of the shown frame's sprite.
    void readMetrics(game::Resources& resources);
    // Adds scrollSpeed x dt x 60 to scrollOffset and wraps it by width x scale /
    // parallax; a wrap length that is 0 or not finite leaves the sum unwrapped,
    // and a sum that is not finite leaves scrollOffset unchanged.
    void scroll(float dt);
    // Advances the frame animation by dt seconds (layers of two frames or more).
    void animate(float dt, game::Resources& resources);
    // Reads the metrics again and looks up every theme sprite's sprite again.
    void restoreSprites(game::Resources& resources);
};

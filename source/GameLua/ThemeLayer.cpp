/*
 * Moves a theme layer's scroll offset and steps its animation over time. Scrolling wraps by the
 * cached width of the shown frame, so the metrics have to be read again when the frame or the
 * loaded sprites change; animate and restoreSprites both do this through readMetrics.
 */
#include <GameLua/ThemeLayer.h>

#include <cmath>

#include <game/Resources.h>

void ThemeSprite::restoreSprites(game::Resources& resources) { sprite = resources.getSprite(spriteId); }

const std::string& ThemeLayer::currentFrameName() const {
    static const std::string none;
    if (currentFrame < 0 || static_cast<size_t>(currentFrame) >= frameNames.size()) return none;
    return frameNames[static_cast<size_t>(currentFrame)];
}

void ThemeLayer::readMetrics(game::Resources& resources) {
    const std::string& frame = currentFrameName();
    width = static_cast<int16_t>(resources.getSpriteWidth(frame));
    height = static_cast<int16_t>(resources.getSpriteHeight(frame));
    pivotX = static_cast<int16_t>(resources.getSpritePivotX(frame));
    pivotY = static_cast<int16_t>(resources.getSpritePivotY(frame));
}

void ThemeLayer::scroll(float dt) {
    float offset = scrollOffset + scrollSpeed * dt * 60.0f;
    if (!std::isfinite(offset)) return;
    const float wrap = static_cast<float>(width) * scale / parallax;
    // Width 100, scale 2 and parallax 0.5 wrap at 400: an offset of 410 becomes 10, and -410
    // becomes -10 because fmod keeps the sign.
    if (offset != 0 && std::isfinite(wrap) && wrap != 0) offset = std::fmod(offset, wrap);
    scrollOffset = offset;
}

void ThemeLayer::animate(float dt, game::Resources& resources) {
    if (frameCount < 2) return;
    frameTimer += dt;
    if (!(frameTimer >= frameDuration)) return;
    currentFrame = currentFrame + 1 >= frameCount ? 0 : currentFrame + 1;
    readMetrics(resources);
    // Time beyond frameDuration is dropped, and one call advances at most one frame however large
    // dt is.
    frameTimer = 0;
}

void ThemeLayer::restoreSprites(game::Resources& resources) {
    readMetrics(resources);
    for (ThemeSprite& sprite : themeSprites) sprite.restoreSprites(resources);
}

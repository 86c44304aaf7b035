// Natives of the level's theme: loading, scrolling and drawing the layers
// (GameLuaTheme.cpp), and the theme sprites that the game logic places on a
// layer. An index past the layers, or a name no theme sprite of the layer has,
// changes nothing.
#include <GameLua/natives/NativeBindings.h>

#include <algorithm>
#include <cmath>

#include <GameLua/GameLua.h>
#include <GameLua/ThemeLayer.h>
#include <game/Resources.h>

namespace gamelua {

void addThemeNatives(NativeBindings& rows) {
    rows["setTheme"] = typed(&GameLua::setTheme);
    rows["updateBackgroundAndForegroundScrollingNative"] =
        typed(&GameLua::updateBackgroundAndForegroundScrollingNative);
    rows["drawBackgroundNative"] = typed(&GameLua::drawBackgroundNative);
    rows["drawLayer"] = typed(&GameLua::drawLayer);
    rows["drawForegroundNative"] = typed(&GameLua::drawForegroundNative);
    rows["createThemeSprite"] = typed(&GameLua::createThemeSprite);
    rows["removeThemeSprite"] = typed(&GameLua::removeThemeSprite);
    rows["modifyThemeSprite"] = typed(&GameLua::modifyThemeSprite);
    rows["rotateThemeSprites"] = typed(&GameLua::rotateThemeSprites);
    rows["setThemeSprite"] = typed(&GameLua::setThemeSprite);
}

}  // namespace gamelua

namespace {

// 2 pi in single precision, as the angles are kept.
constexpr float TWO_PI = 3.1415927f + 3.1415927f;

// Names need not be unique in a layer, so this gives the earliest added match, or end() when there
// is none. The iterator must be used before the sprite list changes.
std::vector<ThemeSprite>::iterator firstNamed(ThemeLayer& layer, const std::string& name) {
    return std::find_if(layer.themeSprites.begin(), layer.themeSprites.end(),
                        [&](const ThemeSprite& s) { return s.name == name; });
}

}  // namespace

// One index runs through the background layers and then the foreground ones. With 3 backgrounds
// and 2 foregrounds, 2.9 is the last background, 3 the first foreground, and 5 gives null. The
// pointer leads into the layer lists, so it should not be kept.
ThemeLayer* GameLua::themeLayerAt(float index) {
    const double i = std::trunc(static_cast<double>(index));
    // Written as a negation so that NaN is turned away too. Comparing as double before any cast
    // keeps infinite and huge values from reaching size_t. An index of -0.5 truncates to zero and
    // gives the first layer.
    if (!(i >= 0)) return nullptr;
    const double backgrounds = static_cast<double>(backgroundLayers.size());
    if (i < backgrounds) return &backgroundLayers[static_cast<size_t>(i)];
    if (i - backgrounds < static_cast<double>(foregroundLayers.size()))
        return &foregroundLayers[static_cast<size_t>(i - backgrounds)];
    return nullptr;
}

void GameLua::createThemeSprite(const std::string& name, const std::string& spriteId, float x, float y,
                                float scaleX, float scaleY, float angle, float layer, float rotationSpeed,
                                bool mirrored) {
    ThemeLayer* target = themeLayerAt(layer);
    if (!target) return;
    ThemeSprite sprite;
    sprite.sprite = resources->getSprite(spriteId);
    sprite.x = x, sprite.y = y;
    sprite.scaleX = scaleX, sprite.scaleY = scaleY;
    sprite.angle = angle;
    sprite.rotationSpeed = rotationSpeed;
    sprite.mirrored = mirrored;
    sprite.name = name;
    sprite.spriteId = spriteId;
    // Added at the end with no check for the name, so a second sprite of the same name stays out
    // of reach of the calls by name until the first is removed.
    target->themeSprites.push_back(std::move(sprite));
}

void GameLua::removeThemeSprite(const std::string& name, float layer) {
    ThemeLayer* target = themeLayerAt(layer);
    if (!target) return;
    auto found = firstNamed(*target, name);
    // Removes one sprite per call; with duplicates, the next of that name then becomes the one
    // found.
    if (found != target->themeSprites.end()) target->themeSprites.erase(found);
}

// Replaces the whole pose at once, so the caller must pass the values it wants to keep. The image,
// the mirroring and the rotation speed stay.
void GameLua::modifyThemeSprite(const std::string& name, float x, float y, float scaleX, float scaleY, float angle,
                                float layer) {
    ThemeLayer* target = themeLayerAt(layer);
    if (!target) return;
    auto found = firstNamed(*target, name);
    if (found == target->themeSprites.end()) return;
    found->x = x, found->y = y;
    found->scaleX = scaleX, found->scaleY = scaleY;
    found->angle = angle;
}

void GameLua::setThemeSprite(const std::string& name, const std::string& spriteId, float layer) {
    ThemeLayer* target = themeLayerAt(layer);
    if (!target) return;
    auto found = firstNamed(*target, name);
    if (found == target->themeSprites.end()) return;
    // The image and its id change together, so that the id always names the sprite being drawn;
    // the pose is kept.
    found->sprite = resources->getSprite(spriteId);
    found->spriteId = spriteId;
}

void GameLua::rotateThemeSprites(float dt) {
    for (auto* layers : {&backgroundLayers, &foregroundLayers}) {
        for (ThemeLayer& layer : *layers) {
            for (ThemeSprite& s : layer.themeSprites) {
                // Wrapped to one turn as in setRotation: speed -1, dt 0.5 and angle 0.2 give -0.3,
                // which becomes about 5.983.
                float angle = std::fmod(s.rotationSpeed * dt + s.angle, TWO_PI);
                if (angle < 0) angle += TWO_PI;
                // A NaN or infinite step would stick to the angle for good.
                if (std::isfinite(angle)) s.angle = angle;
            }
        }
    }
}

// Drawing of the level's theme: the sky colour, the background layers, one layer
// on its own, the ground band and the foreground layers, each with its theme
// sprites. Layers and sprites draw by sprite name through the context's draw
// state; screen-anchored layers are placed in screen pixels.
//
// Nothing that is not finite reaches the draw state or a vertex: a layer whose
// tile width is 0 (an unknown sprite) or whose scale is 0 draws no tiles, a tile
// run longer than MAX_TILES draws none, and a sprite whose placement is not
// finite (a scale of 0, NaN from Lua) or whose corners are not is skipped.
#include <GameLua/GameLua.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <GameLua/GameApp.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/IntTruncation.h>
#include <game/Resources.h>
#include <game/Transform.h>
#include <gr/Context.h>

namespace {

using DrawState = gr::Context::DrawState;

const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

// More tiles than any screen needs; a zoom or scale near 0 would ask for more.
constexpr double MAX_TILES = 65536;

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// The angle and the 2x2 matrix are separate fields of the draw state, so both are reset together;
// changing one alone would leave them in disagreement.
void noRotation(DrawState& state) {
    state.rotation = 0;
    state.matrix[0] = 1, state.matrix[1] = 0, state.matrix[2] = 0, state.matrix[3] = 1;
}

// The matrix maps (u, v) to (u*c - v*s, u*s + v*c): for a quarter turn it holds 0, 1, -1, 0 and
// sends (1, 0) to (0, 1).
void setRotation(DrawState& state, float angle) {
    state.rotation = angle;
    const float c = std::cos(angle), s = std::sin(angle);
    state.matrix[0] = c, state.matrix[1] = s, state.matrix[2] = -s, state.matrix[3] = c;
}

// Saturating, for the ground band's integer rectangle.
int toInt(double value) {
    // Converting a double outside the int range is undefined in C++, so both ends are caught
    // before the cast. A NaN passes both tests, so callers have to exclude it first.
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// 0xFF000000 | R << 16 | G << 8 | B of components truncated to integers.
uint32_t opaque(const float rgb[3], bool clamped) {
    uint32_t out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        float c = rgb[i];
        if (clamped) c = std::min(255.0f, std::max(0.0f, c));
        if (!(c == c)) c = 0;
        // The shift runs 16, 8, 0 for red, green and blue: {255, 128, 0} gives 0xFFFF8000.
        out |= static_cast<uint32_t>(toInt(c)) << (16 - 8 * i);
    }
    return out;
}

using gamelua::detail::truncatedInt;

// Zero and NaN both give 0, which in drawScreenAnchored means no slide along that axis.
float sign(float v) { return v < 0 ? -1.0f : (v > 0 ? 1.0f : 0.0f); }

// A run of tiles: x = first, first + width, ... while x < limit. False when the
// layer has no positive width or the run is not finite or too long.
struct TileRun {
    float first = 0, limit = 0;
    long count = 0;
    bool set(float firstX, float limitX, int16_t width) {
        if (width <= 0 || !finite(firstX, limitX)) return false;
        // The limit itself is excluded: first -3, limit 10 and width 4 give ceil(13 / 4) = 4
        // tiles, at -3, 1, 5 and 9. The length is checked as a double, before the cast to long.
        const double n = std::ceil((static_cast<double>(limitX) - firstX) / width);
        if (n > MAX_TILES) return false;
        first = firstX, limit = limitX;
        // A limit at or left of the first tile is a valid run of no tiles, so set still returns
        // true.
        count = n > 0 ? static_cast<long>(n) : 0;
        return true;
    }
};

void drawScreenAnchored(GameLua& game, const ThemeLayer& layer) {
    gr::Context* context = game.context;
    game::Resources* resources = game.resources;
    const float worldScale = game.worldScale;
    game::Sprite* sprite = resources->getSprite(layer.currentFrameName());
    if (!sprite) return;
    // Placement comes from the transform built below, so the camera values left by earlier layers
    // are dropped first.
    context->getDrawState() = DrawState();
    const float minScale = game.app->minWorldScale, maxScale = game.app->maxWorldScale;
    // The slide from the edge divides by the zoom range.
    if (!(maxScale > minScale)) return;
    const float w = static_cast<float>(context->getWidth()), h = static_cast<float>(context->getHeight());
    const float aspect = w / h;
    // The factor is 1 below a 4:3 aspect, then grows with the aspect up to 1.6 * 0.75 = 1.2. On a
    // 960 by 600 screen it is 1.2, which puts the vertical anchors at 300 - 360 = -60 and 300 +
    // 360 = 660.
    const float k = aspect < 1.3333334f ? 1.0f : std::min(aspect, 1.6f) * 0.75f;
    // Of the offsets only the sign is used here: a negative x picks the left edge and a negative y
    // the upper anchor, anything else the right edge and the lower anchor.
    const float ex = sign(layer.offsetX), ey = sign(layer.offsetY);
    const float anchorX = ex < 0 ? 0 : w;
    const float anchorY = ey < 0 ? h / 2 - k * h / 2 : h / 2 + k * h / 2;
    // t is 0 at the smallest zoom and 1 at the largest, and the sprite slides outwards by that
    // share of its own size. At the left edge, a width of 200 and t = 0.5 give px = -100.
    const float t = std::min(1.0f, std::max(0.0f, (worldScale - minScale) / (maxScale - minScale)));
    const float px = anchorX + ex * sprite->getWidth() * t, py = anchorY + ey * sprite->getHeight() * t;
    const float s = std::min(maxScale, worldScale) * layer.scale;
    // For a screen-anchored layer the parallax entry serves as the rotation angle in radians.
    const float a = layer.parallax;
    const float c = std::cos(a) * s, sn = std::sin(a) * s;
    if (!finite(px, py) || !finite(c, sn)) return;
    // The pivot is moved to the origin before the rotation and scale apply, so the sprite turns
    // about its pivot and the pivot lands on (px, py).
    const game::Transform transform =
        game::Transform::make2D(c, sn, -sn, c, px, py) *
        game::Transform::translation2D(static_cast<float>(-sprite->getPivotX()),
                                       static_cast<float>(-sprite->getPivotY()));
    const float sw = static_cast<float>(sprite->getWidth()), sh = static_cast<float>(sprite->getHeight());
    const math::float2 corners[4] = {math::float2(0, 0), math::float2(sw, 0), math::float2(0, sh),
                                     math::float2(sw, sh)};
    sprite->drawTransformed(context, transform, corners);
}

// One theme sprite; foreground layers take the scales by their magnitude in the
// translation and the position.
void drawThemeSprite(GameLua& game, const ThemeSprite& t, float parallax, bool magnitudes) {
    const float worldScale = game.worldScale, physicsSimulationScale = game.physicsSimulationScale;
    const float* topLeft = game.topLeft;
    const float flip = t.mirrored ? -1.0f : 1.0f;
    const float sx = magnitudes ? std::fabs(t.scaleX) : t.scaleX;
    const float sy = magnitudes ? std::fabs(t.scaleY) : t.scaleY;
    // The signs of the scales are kept here even when magnitudes is set, so a negative scale still
    // mirrors the image.
    const math::float2 scale(t.scaleX * worldScale * flip, t.scaleY * worldScale);
    // The draw state multiplies translation and position by the scale, so both are divided by it
    // first. With x = 10, a simulation scale of 20, scaleX 2, left edge 50, parallax 1 and world
    // scale 1, the position is 100, the translation -25, and (100 - 25) * 2 = 150 = 200 - 50. Only
    // x takes the parallax; flip appears twice and cancels.
    const math::float2 translation(-(parallax * flip * topLeft[0]) / sx, -topLeft[1] / sy);
    const math::float2 at(t.x * physicsSimulationScale * flip / sx, t.y * physicsSimulationScale / sy);
    // The mirroring scale acts after the rotation and would reverse its sense; negating the angle
    // keeps a mirrored sprite turning the same way as a plain one.
    const float angle = t.angle * flip;
    // Checked before the state is written, so a skipped sprite leaves the draw state as it was.
    if (!finite(scale.x, scale.y) || !finite(translation.x, translation.y) || !finite(at.x, at.y) ||
        !std::isfinite(angle))
        return;
    DrawState& state = game.context->getDrawState();
    state.scale = scale;
    state.translation = translation;
    state.pivot = math::float2(static_cast<float>(game.resources->getSpritePivotX(t.spriteId)),
                               static_cast<float>(game.resources->getSpritePivotY(t.spriteId)));
    setRotation(state, angle);
    game.resources->drawSprite(t.spriteId, PIVOT, at.x, at.y);
}

}  // namespace

void GameLua::drawBackgroundNative() {
    backgroundColor = opaque(skyColor, true);
    DrawState& state = context->getDrawState();
    // With a non-finite camera the previous translation stays in place.
    if (finite(topLeft[0], topLeft[1])) state.translation = math::float2(-topLeft[0], -topLeft[1]);
    noRotation(state);
    const float screenWidth = static_cast<float>(context->getWidth());
    for (ThemeLayer& layer : backgroundLayers) {
        // The theme sprites of the previous layer leave their own rotation in the state, so it is
        // cleared again for each layer.
        noRotation(state);
        const std::string& frame = layer.currentFrameName();
        const float period = layer.width * layer.scale;
        // fmod keeps the sign of its first argument, so m lies between -period and period; taking
        // one more period off puts the first tile at or left of the screen edge in both cases. For
        // a period of 100 at scale 1, an offset of 250 gives m = 50 and x0 = -150, and an offset
        // of -50 gives x0 = -50.
        const float m = std::fmod((layer.scrollOffset + topLeft[0]) * layer.parallax, period);
        const float x0 = -(m + period) / layer.scale;
        // The run starts on a whole number and the fraction goes into the translation: x0 =
        // -150.25 gives tiles from -151 and a translation of 0.75.
        const float k0 = std::floor(x0);
        const float ty = -topLeft[1] / layer.scale;
        TileRun run;
        // The limit is the screen width in layer units, plus the pivot because a tile reaches
        // pivotX to the left of where it is placed. An untiled layer skips run.set, so the tile
        // limit cannot reject it.
        const bool tiles = layer.width > 0 && layer.scale != 0 && finite(x0, ty) &&
                           finite(layer.offsetX, layer.offsetY) && std::isfinite(worldScale * layer.scale) &&
                           (!layer.tiled || run.set(k0, screenWidth / layer.scale / worldScale + layer.pivotX,
                                                    layer.width));
        if (tiles) {
            state.scale = math::float2(worldScale * layer.scale, worldScale * layer.scale);
            state.translation = math::float2(x0 - k0, ty);
            if (!layer.tiled) {
                resources->drawSprite(frame, PIVOT, layer.offsetX, layer.offsetY);
            } else {
                for (long i = 0; i < run.count; ++i)
                    resources->drawSprite(frame, PIVOT, layer.offsetX + (run.first + i * layer.width),
                                          layer.offsetY);
            }
        }
        for (ThemeSprite& t : layer.themeSprites) {
            // Sprites advance by one step per call, not by elapsed time, so drawing changes their
            // stored positions while physics runs outside the editor.
            if (!editing && physicsEnabled) {
                float x = t.x - layer.parallax * (layer.scrollSpeed / physicsSimulationScale);
                // A sprite more than one layer width left of the origin jumps three widths to the
                // right. With width 400, simulation scale 20 and layer scale 1, that moves x =
                // -20.5 to 39.5.
                if (x < -(layer.width / physicsSimulationScale) * layer.scale)
                    x += layer.scale * 3 * layer.width / physicsSimulationScale;
                if (std::isfinite(x)) t.x = x;
            }
            drawThemeSprite(*this, t, layer.parallax, false);
        }
    }
}

void GameLua::drawLayer(float index) {
    const size_t total = backgroundLayers.size() + foregroundLayers.size();
    // Background and foreground layers share one index, background first, and an index past the
    // end wraps once: with 5 layers, 6 means layer 1, while 10 becomes 5 and draws nothing. A
    // negative index turns into a huge unsigned value and is rejected below.
    size_t i = static_cast<unsigned>(truncatedInt(index));
    if (i >= total) i -= total;
    backgroundColor = opaque(skyColor, true);
    DrawState& state = context->getDrawState();
    noRotation(state);
    // An index past the layers also after the wrap, NaN, or no layers at all: nothing.
    if (i >= total || std::isnan(index)) return;
    const ThemeLayer& layer =
        i < backgroundLayers.size() ? backgroundLayers[i] : foregroundLayers[i - backgroundLayers.size()];
    const float screenWidth = static_cast<float>(context->getWidth());
    const float period = layer.width * layer.scale;
    float s = layer.scrollOffset;
    if (s != 0) s = std::fmod(s, period);
    // A layer drawn on its own takes the camera at full rate, without its parallax, and its tiles
    // ignore the layer offsets.
    const float m = std::fmod(s + topLeft[0], period);
    const float ty = -topLeft[1] / layer.scale;
    TileRun run;
    if (layer.width > 0 && layer.scale != 0 && std::isfinite(ty) && std::isfinite(worldScale * layer.scale) &&
        run.set(std::floor(-(m + period) / layer.scale), layer.pivotX + screenWidth / layer.scale / worldScale,
                layer.width)) {
        state.scale = math::float2(worldScale * layer.scale, worldScale * layer.scale);
        state.translation = math::float2(0, ty);
        const std::string& frame = layer.currentFrameName();
        for (long k = 0; k < run.count; ++k) resources->drawSprite(frame, PIVOT, run.first + k * layer.width, 0);
    }
    // These sprites are drawn where they stand; unlike drawBackgroundNative, this does not move
    // them.
    for (const ThemeSprite& t : layer.themeSprites) drawThemeSprite(*this, t, 1.0f, false);
}

void GameLua::drawForegroundNative() {
    DrawState& state = context->getDrawState();
    // The ground starts at the lower edge of the first foreground layer, or at world y 0 when
    // there is none. Height 120, pivot 20, scale 2 and a camera top of -300 give 200 + 300 = 500,
    // which is 250 pixels at world scale 0.5.
    const float g = foregroundLayers.empty()
                        ? -topLeft[1]
                        : (foregroundLayers[0].height - foregroundLayers[0].pivotY) * foregroundLayers[0].scale -
                              topLeft[1];
    const float groundY = worldScale * g;
    // groundY is already in screen pixels, so the camera's scale and translation must not act on
    // the band as well.
    state = DrawState();
    const float screenWidth = static_cast<float>(context->getWidth());
    const float screenHeight = static_cast<float>(context->getHeight());
    if (std::isfinite(groundY)) {
        // The top is rounded down and the band reaches one pixel past the screen: top 250 on a
        // height of 600 gives a band 351 high.
        const double top = std::floor(static_cast<double>(groundY));
        context->fillRect(opaque(groundColor, false), 0, toInt(top), toInt(screenWidth),
                          toInt(screenHeight + 1 - top), 0);
    }
    for (const ThemeLayer& layer : foregroundLayers) {
        if (layer.screenAnchored) {
            drawScreenAnchored(*this, layer);
            // The theme sprites of a screen-anchored layer are not drawn.
            continue;
        }
        noRotation(state);
        const float period = layer.width * layer.scale;
        const float m = std::fmod((layer.scrollOffset + topLeft[0]) * layer.parallax, period);
        const float x0 = -(m + period) / layer.scale;
        // Truncation leaves a fraction with the sign of x0: -150.25 gives tiles from -150 and a
        // translation of -0.25, the same place on screen as rounding down would give.
        const float k0 = std::trunc(x0);
        const float ty = -topLeft[1] / layer.scale;
        TileRun run;
        if (layer.width > 0 && layer.scale != 0 && finite(x0, ty) && finite(layer.offsetX, layer.offsetY) &&
            std::isfinite(worldScale * layer.scale) &&
            run.set(k0, screenWidth / layer.scale / worldScale + layer.pivotX, layer.width)) {
            state.scale = math::float2(worldScale * layer.scale, worldScale * layer.scale);
            state.translation = math::float2(x0 - k0, ty);
            const std::string& frame = layer.currentFrameName();
            for (long i = 0; i < run.count; ++i)
                resources->drawSprite(frame, PIVOT, layer.offsetX + (run.first + i * layer.width), layer.offsetY);
        }
        for (const ThemeSprite& t : layer.themeSprites) drawThemeSprite(*this, t, layer.parallax, true);
    }
}


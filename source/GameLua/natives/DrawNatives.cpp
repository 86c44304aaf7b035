// Natives of the drawing: the layer drawing's rows, the immediate drawing helpers
// (rectangles, lines, composite sprites, masked sprites, the draw state), the
// trail recording, and the small natives registered among them.
#include <GameLua/natives/NativeBindings.h>

#include <cmath>
#include <cstdint>

#include <GameLua/GameApp.h>
#include <GameLua/GameLua.h>
#include <GameLua/MaskedImage.h>
#include <GameLua/detail/IntTruncation.h>
#include <audio/AudioOutput.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/Transform.h>
#include <gr/Context.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>

namespace gamelua {

void addDrawNatives(NativeBindings& rows) {
    rows["drawRect"] = typed(&GameLua::drawRect);
    rows["drawTexturedRect"] = typed(&GameLua::drawTexturedRect);
    rows["drawMaskedSprite"] = typed(&GameLua::drawMaskedSprite);
    // Raw because the number of arguments varies from call to call and decides which parts of the
    // draw state change.
    rows["setRenderState"] = raw(&GameLua::setRenderState);
    rows["createDirectory"] = typed(&GameLua::createDirectory);
    rows["checkDirectory"] = typed(&GameLua::checkDirectory);
    rows["drawGameNative"] = typed(&GameLua::drawGameNative);
    rows["drawSlingScopeNative"] = typed(&GameLua::drawSlingScopeNative);
    rows["setSprite"] = typed(&GameLua::setSprite);
    rows["setTexture"] = typed(&GameLua::setTexture);
    rows["drawLine2D"] = typed(&GameLua::drawLine2D);
    rows["drawCompoSprite"] = typed(&GameLua::drawCompoSprite);
    rows["throwException"] = typed(&GameLua::throwException);
    rows["setChannelCountLimit"] = typed(&GameLua::setChannelCountLimit);
    rows["toggleZoomSteps"] = typed(&GameLua::toggleZoomSteps);
    rows["startNewTrajectory"] = typed(&GameLua::startNewTrajectory);
    rows["addToTrajectory"] = typed(&GameLua::addToTrajectory);
    rows["addPuffToTrajectory"] = typed(&GameLua::addPuffToTrajectory);
    rows["restoreSpriteReferences"] = typed(&GameLua::restoreSpriteReferences);
}

}  // namespace gamelua

namespace {

// Truncation toward zero of a finite value inside the int range; false otherwise
// (the caller then draws nothing rather than convert out of range).
bool toInt(float v, int& out) {
    // The range test has to come first: converting a NaN or an out-of-range float to int is
    // undefined in C++.
    if (!gamelua::detail::truncatesToInt(v)) return false;
    out = static_cast<int>(v);
    return true;
}

// 0xAARRGGBB of four truncated components, shifted as 32-bit words (a component
// outside 0..255 spills into its neighbours, as the scripts have always seen).
uint32_t packColor(int a, int r, int g, int b) {
    // The casts keep shifts of negative components defined. A green of 256 becomes 0x00010000 and
    // sets red's lowest bit; a blue of -1 sets all 32 bits.
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// The trail slot of index in the group starting at group; -1 outside 0..5.
int trajectorySlot(float index, int group) {
    // Bounding the index first keeps the cast defined and also drops NaN. Indices count from 1: 1
    // to 3 give slots 0 to 2 in group 0 and slots 3 to 5 in group 3. Only the final slot is
    // checked, so index 4 in group 0 lands in slot 3 of the other group.
    if (!std::isfinite(index) || index <= -16.f || index >= 16.f) return -1;
    const int slot = static_cast<int>(index) + group - 1;
    return slot >= 0 && slot < 6 ? slot : -1;
}

}  // namespace

void GameLua::drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2,
                       bool keepDrawState) {
    // The reset is not undone afterwards, and it happens even when a value below is refused and no
    // rectangle is drawn.
    if (!keepDrawState) context->getDrawState() = gr::Context::DrawState();
    int ia, ir, ig, ib, x, y, width, height;
    // Colour components come as fractions of 1 and are truncated, not rounded: 0.5 becomes 127.5
    // and then 127.
    if (!toInt(a * 255.f, ia) || !toInt(r * 255.f, ir) || !toInt(g * 255.f, ig) || !toInt(b * 255.f, ib)) return;
    // The size is truncated from the difference of the corners, not taken between truncated
    // corners. With x1 = 0.6 and x2 = 2.4, x is 0 and the width is 1 (from 1.8), not 2.
    if (!toInt(x1, x) || !toInt(y1, y) || !toInt(x2 - x1, width) || !toInt(y2 - y1, height)) return;
    context->fillRect(packColor(ia, ir, ig, ib), x, y, width, height, 0);
}

void GameLua::drawTexturedRect(const std::string& spriteId, float x1, float y1, float x2, float y2, bool) {
    // Comes before the lookups, so an unknown sprite draws nothing but still leaves the draw state
    // at its defaults.
    context->getDrawState() = gr::Context::DrawState();
    game::SpriteSheet* sheet = resources->getSpriteSheetOfSprite(spriteId);
    game::Sprite* sprite = sheet ? sheet->getSprite(spriteId) : nullptr;
    gr::Image* image = sheet ? sheet->getTexture() : nullptr;
    if (!sprite || !image) return;
    int x, y, width, height;
    if (!toInt(x1, x) || !toInt(y1, y) || !toInt(x2 - x1, width) || !toInt(y2 - y1, height)) return;
    // The texture's size, then topLeft measured from the sprite's position in the sheet: a topLeft
    // x of 10 with the sprite at 64 passes -54.
    const float source[4] = {static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()),
                             topLeft[0] - static_cast<float>(sprite->getX()),
                             topLeft[1] - static_cast<float>(sprite->getY())};
    context->fillTexturedRect(image, source, x, y, width, height);
}

void GameLua::drawMaskedSprite(float x, float y, const std::string& maskSheet, const std::string& spriteId,
                               float scaleX, float scaleY) {
    game::Sprite* sprite = resources->getSprite(spriteId);
    game::SpriteSheet* sheet = resources->getSpriteSheet(maskSheet);
    // The sprite and the sheet are looked up by separate names, so either can be missing alone; a
    // sheet without a texture also ends the call with nothing drawn.
    if (!sprite || !sheet || !sheet->getTexture()) return;
    lang::Ptr<MaskedImage> masked = new MaskedImage(context);
    masked->addSprite(x, y, scaleX, scaleY, sheet->getTexture(), sprite);
    masked->flush();
}

int GameLua::setRenderState(lua::LuaState* state) {
    const int n = state->getTop();
    if (n < 2) return 0;
    // Every argument of a complete group is read (and type-checked) before the
    // state changes; a group with a non-finite value leaves the state as it was.
    const int used = n >= 8 ? 8 : n >= 7 ? 7 : n >= 5 ? 5 : n >= 4 ? 4 : 2;
    // Arguments count only in complete groups: translation (2), scale (4), rotation (5), pivot
    // (7), alpha (8). With 3 or 6 arguments the last one is ignored.
    float v[8];
    const int numbers = state->toLeadingNumbers(1, used, v);
    for (int i = 0; i < used; ++i) {
        // Values past the leading run of numbers are read one at a time; Lua stack positions start
        // at 1, hence i + 1.
        if (i >= numbers) v[i] = state->toNumber(i + 1);
        if (!std::isfinite(v[i])) return 0;
    }
    // A reference, so the writes below take effect at once, and groups that were not passed keep
    // their earlier values.
    gr::Context::DrawState& s = context->getDrawState();
    s.translation = math::float2(v[0], v[1]);
    if (used >= 4) s.scale = math::float2(v[2], v[3]);
    if (used >= 5) {
        // The angle and its matrix are stored together and must stay in step. A quarter turn gives
        // about {0, 1, -1, 0}.
        const float c = std::cos(v[4]), sn = std::sin(v[4]);
        s.rotation = v[4];
        s.matrix[0] = c, s.matrix[1] = sn, s.matrix[2] = -sn, s.matrix[3] = c;
    }
    if (used >= 7) s.pivot = math::float2(v[5], v[6]);
    if (used >= 8) s.alphaFactor = v[7];
    return 0;
}

// Unlike drawRect, the colour components are taken as 0 to 255 without scaling, and the current
// draw state is left as it is.
void GameLua::drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a) {
    int ix1, iy1, ix2, iy2, iw, ir, ig, ib, ia;
    if (!toInt(x1, ix1) || !toInt(y1, iy1) || !toInt(x2, ix2) || !toInt(y2, iy2) || !toInt(width, iw)) return;
    if (!toInt(r, ir) || !toInt(g, ig) || !toInt(b, ib) || !toInt(a, ia)) return;
    context->drawLine(packColor(ia, ir, ig, ib), ix1, iy1, ix2, iy2, iw);
}

void GameLua::drawCompoSprite(const std::string& name, float x, float y, float scaleX, float scaleY) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return;
    game::CompoSpriteSet* set = resources->getCompoSpriteSetOfCompoSprite(name);
    game::CompoSprite* compo = set ? set->getCompoSprite(name) : nullptr;
    if (!compo) return;
    const float cx = static_cast<float>(compo->getPivotX()), cy = static_cast<float>(compo->getPivotY());
    // Takes the composite's pivot off the position; the entries add it back before scaling, so it
    // cancels out only at scale 1.
    const game::Transform a = game::Transform::make2D(scaleX, 0.f, 0.f, scaleY, x - cx, y - cy);
    for (size_t i = 0, n = compo->getEntryCount(); i < n; ++i) {
        const game::CompoSprite::Entry* e = compo->getEntry(i);
        if (!e || !e->sprite) continue;
        const float w = static_cast<float>(e->sprite->getWidth()), h = static_cast<float>(e->sprite->getHeight());
        const float px = static_cast<float>(e->sprite->getPivotX()), py = static_cast<float>(e->sprite->getPivotY());
        // At scale 1, with x = 100, cx = 20, an entry at 5 and px = 8, the sprite's left edge
        // lands at 80 + 5 + 12 = 97, which puts its pivot at 105.
        const game::Transform t =
            a * game::Transform::translation2D(e->x, e->y) * game::Transform::translation2D(cx - px, cy - py);
        // The corners go row by row, not around the outline; they are in the sprite's own pixels,
        // and t places them.
        const math::float2 corners[4] = {math::float2(0.f, 0.f), math::float2(w, 0.f), math::float2(0.f, h),
                                         math::float2(w, h)};
        e->sprite->drawTransformed(context, t, corners);
    }
}

void GameLua::throwException(const std::string&) { throw lang::Exception(); }

void GameLua::setChannelCountLimit(int track, int maxSounds) {
    // Without an audio output the limit is dropped, not remembered for later.
    if (audio::AudioOutput* output = resources->getAudioOutput()) output->setTrackLimit(track, maxSounds);
}

void GameLua::toggleZoomSteps(float minZoom, float maxZoom, int steps) {
    // The count is a 16-bit signed number: 65539 steps are 3.
    const auto count = static_cast<int16_t>(static_cast<uint16_t>(steps));
    app->toggleZoomSteps(count, minZoom, maxZoom);
}

void GameLua::createDirectory(const std::string&) {}

bool GameLua::checkDirectory(const std::string&) { return false; }

void GameLua::startNewTrajectory() {
    // Switches between slots 0 to 2 and slots 3 to 5. Only the group switched to is cleared, so
    // the previous trail's points and puffs stay until the next call.
    trajectoryGroup = trajectoryGroup <= 0 ? 3 : 0;
    for (int slot = trajectoryGroup; slot < trajectoryGroup + 3; ++slot) {
        trajectoryPoints[slot].clear();
        trajectoryPuffs[slot].clear();
    }
}

void GameLua::addToTrajectory(float index, float x, float y) {
    // The index is relative to the group chosen by the last startNewTrajectory; one that maps to
    // no slot is dropped silently.
    const int slot = trajectorySlot(index, trajectoryGroup);
    if (slot >= 0) trajectoryPoints[slot].push_back({x, y});
}

void GameLua::addPuffToTrajectory(float index, float x, float y) {
    const int slot = trajectorySlot(index, trajectoryGroup);
    if (slot >= 0) trajectoryPuffs[slot].push_back({x, y});
}

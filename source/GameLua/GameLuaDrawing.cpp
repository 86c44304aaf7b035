// The game world's drawing: the objects in z order with their sprites, composite
// sprites and masked sprites, the trails, the sling scope, and the sprite
// assignment of objects (setSprite, setTexture, restoreSpriteReferences).
// World pixels are 20 x metres; screen pixels (world - topLeft) x worldScale.
#include <GameLua/GameLua.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <GameLua/MaskedImage.h>
#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/Box2DPort.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lua/LuaException.h>

namespace {

constexpr float PIXELS_PER_METRE = 20.f;
const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// Sets the angle and its matrix together, since the draw state holds both; angle 0 gives the
// identity 1, 0, 0, 1.
void turnState(gr::Context::DrawState& s, float angle) {
    const float c = std::cos(angle), n = std::sin(angle);
    s.rotation = angle;
    s.matrix[0] = c, s.matrix[1] = n, s.matrix[2] = -n, s.matrix[3] = c;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Finds or makes the masked image for a sheet and texture. The sheet's resource name is found by
// comparing pointers one by one, a walk that drawGameNative spares itself by remembering its last
// result. The image stays in maskedImages, so the returned pointer must not be kept across
// restoreSpriteReferences, which clears that map.
MaskedImage* GameLua::maskedImageFor(const game::SpriteSheet* sheet, const std::string& textureName) {
    if (!sheet) return nullptr;
    std::string key;
    for (const auto& entry : resources->getSpriteSheets()) {
        if (entry.second.ptr() == sheet) {
            key = entry.first;
            break;
        }
    }
    if (key.empty()) {
        // A sheet made outside the resources: its address keeps it apart.
        char address[32];
        std::snprintf(address, sizeof address, "@%p", static_cast<const void*>(sheet));
        key = address;
    }
    lang::Ptr<MaskedImage>& slot = maskedImages[key][textureName];
    if (!slot) slot = new MaskedImage(context);
    return slot.ptr();
}

// Draws the particles with 2, then the layers in order, then the particles with 1. The trails go
// in once, just before the first visible player or character, so they lie over what was drawn
// earlier and under that object; without such an object no trails are drawn.
void GameLua::drawGameNative() {
    gr::Context::DrawState& s = context->getDrawState();
    const float w = worldScale;
    if (inGameParticlesEnabled && particles) particles->draw(context, 2);

    const bool cameraValid = finite(topLeft[0], topLeft[1]) && std::isfinite(w);
    // Read once per frame, which saves a Lua lookup for each object.
    const bool sd = assetsAreStandardDefinition();
    bool trailsDrawn = false;
    // The batch of the previous masked object: neighbours mostly share theirs.
    const game::SpriteSheet* lastSheet = nullptr;
    const std::string* lastTexture = nullptr;
    MaskedImage* lastMasked = nullptr;
    // A layer's records are found first, each fetched into the cache as it is
    // found: scattered over the heap, they would otherwise be waited for one
    // after another as each is drawn. Nothing in the drawing adds or removes one.
    std::vector<GameObject*>& found = drawnRecords;
    for (const auto& layer : zOrderLayers) {
        if (!cameraValid) break;
        bool maskedAdded = false;
        found.clear();
        for (const std::string& name : layer.second) {
            GameObject* const o = objectsByName.lookup(name);
            if (o) {
                __builtin_prefetch(&o->visible);
                __builtin_prefetch(&o->renderX);
            }
            found.push_back(o);
        }
        for (GameObject* const record : found) {
            // drawObjectSprite changes the shared state, so translation and scale are set anew for
            // each record before the trails or a masked sprite rely on them.
            s.translation = math::float2(-topLeft[0], -topLeft[1]);
            s.scale = math::float2(w, w);
            if (!record) continue;
            GameObject& o = *record;
            if (!o.visible) continue;
            if (!trailsDrawn && (o.controllable || o.isCharacter)) {
                turnState(s, 0.f);
                drawTrails();
                trailsDrawn = true;
            }
            const bool drawable = o.isCompoSprite ? bool(o.compoSprite) : bool(o.sprite);
            if (!drawable || !finite(o.renderX, o.renderY) || !std::isfinite(o.renderAngle)) continue;
            turnState(s, o.renderAngle);
            if (o.isCompoSprite) {
                s.pivot = math::float2(static_cast<float>(o.compoSprite->getPivotX()),
                                       static_cast<float>(o.compoSprite->getPivotY()));
            } else {
                s.pivot = math::float2(static_cast<float>(o.sprite->getPivotX()),
                                       static_cast<float>(o.sprite->getPivotY()));
            }
            if (!o.texture || o.isCompoSprite) {
                drawObjectSprite(o, false, sd);
                continue;
            }
            // Masked: mirrored and drawUpright do not apply.
            const game::SpriteSheet* sheet = o.sprite->getSpriteSheet();
            if (!lastMasked || sheet != lastSheet || o.textureName != *lastTexture) {
                lastMasked = maskedImageFor(sheet, o.textureName);
                lastSheet = sheet;
                lastTexture = &o.textureName;
            }
            if (MaskedImage* masked = lastMasked) {
                const float f = sd ? 2.f : 1.f;
                masked->addSprite(o.renderX * PIXELS_PER_METRE, o.renderY * PIXELS_PER_METRE, o.scaleX * f,
                                  o.scaleY * f, o.texture.ptr(), o.sprite.ptr());
            }
            maskedAdded = true;
        }
        if (maskedAdded) {
            // Flushing at the end of the layer puts its masked sprites out before the next layer
            // starts, which keeps the z order between layers.
            for (auto& sheet : maskedImages) {
                for (auto& entry : sheet.second) entry.second->flush();
            }
        }
    }

    if (inGameParticlesEnabled && particles) particles->draw(context, 1);
}

bool GameLua::assetsAreStandardDefinition() {
    return isBoolean("g_ingame_assets_are_sd") && get<bool>("g_ingame_assets_are_sd");
}

void GameLua::drawObjectSprite(GameObject& o, bool ignoreScale) {
    drawObjectSprite(o, ignoreScale, assetsAreStandardDefinition());
}

// Draws one object with its own scale, mirroring and upright setting. For a plain sprite the
// caller must have set the state's pivot, as drawGameNative does; the parts of a composite get
// theirs here.
void GameLua::drawObjectSprite(GameObject& o, bool ignoreScale, bool assetsAreSD) {
    gr::Context::DrawState& s = context->getDrawState();
    const float w = worldScale;
    float sx = 1.f, sy = 1.f;
    if (!ignoreScale) {
        const bool sd = assetsAreSD && !startsWith(o.spriteName, "THEME_CARNIVAL");
        const float f = sd ? 2.f : 1.f;
        sx = f * o.scaleX;
        sy = f * o.scaleY;
    }
    // A zero or non-finite scale would divide the translation into infinities.
    if (sx == 0.f || sy == 0.f || !finite(sx, sy)) return;
    float flip = 1.f;
    if (o.mirrored) {
        // A mirrored image turns the other way, so the angle is negated along with the horizontal
        // scale.
        turnState(s, -o.renderAngle);
        flip = -1.f;
    }
    if (o.drawUpright) turnState(s, 0.f);
    s.scale = math::float2(w * sx * flip, w * sy);
    // Translation and position are divided by the scale that the state multiplies back in, so the
    // size changes but not the place. For 3 m, topLeft 10, worldScale 0.5 and sx 2: (60 / 2 - 10 /
    // 2) x 1 = 25, the same as (60 - 10) x 0.5. With flip at -1, position, translation and scale
    // all change sign and the result stands.
    s.translation = math::float2(-(flip * topLeft[0]) / sx, -topLeft[1] / sy);
    const float x = flip * PIXELS_PER_METRE * o.renderX / sx, y = PIXELS_PER_METRE * o.renderY / sy;

    if (!o.isCompoSprite) {
        if (o.sprite) o.sprite->draw(context, PIVOT, x, y);
        return;
    }
    if (!o.compoSprite) return;
    for (size_t i = 0, n = o.compoSprite->getEntryCount(); i < n; ++i) {
        const game::CompoSprite::Entry* e = o.compoSprite->getEntry(i);
        if (!e || !e->sprite) continue;
        // The part's offset is taken off its pivot so that all parts turn about the composite's
        // own point: with pivot 8 and offset 5 the part sits at x + 5 and turns about 3, which is
        // again x.
        s.pivot = math::float2(static_cast<float>(e->sprite->getPivotX()) - e->x,
                               static_cast<float>(e->sprite->getPivotY()) - e->y);
        e->sprite->draw(context, PIVOT, x + e->x, y + e->y);
    }
}

void GameLua::drawTrails() {
    static const char* const TRAILS[3] = {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3"};
    static const char* const PUFF = "VORN_SPECIAL";
    float widths[3], heights[3];
    for (int i = 0; i < 3; ++i) {
        widths[i] = static_cast<float>(resources->getSpriteWidth(TRAILS[i]));
        heights[i] = static_cast<float>(resources->getSpriteHeight(TRAILS[i]));
    }
    const float puffW = static_cast<float>(resources->getSpriteWidth(PUFF));
    const float puffH = static_cast<float>(resources->getSpriteHeight(PUFF));
    for (size_t slot = 0; slot < trajectoryPoints.size(); ++slot) {
        int c = 0;
        for (const auto& p : trajectoryPoints[slot]) {
            if (finite(p[0], p[1])) resources->drawSprite(TRAILS[c], PIVOT, p[0], p[1], widths[c], heights[c]);
            // Advances for a skipped point too, so the three-sprite pattern of the others does not
            // shift.
            c = (c + 1) % 3;
        }
        // Indexed by the slot of trajectoryPoints, so trajectoryPuffs must have at least as many
        // slots.
        for (const auto& p : trajectoryPuffs[slot]) {
            if (finite(p[0], p[1])) resources->drawSprite(PUFF, PIVOT, p[0], p[1], puffW, puffH);
        }
    }
}

// Previews the flight as dots 0.2 s apart over 3 s, following the motion that steps of 1/30 s
// would give, with dots that get smaller along the way.
void GameLua::drawSlingScopeNative(float vx, float vy) {
    const lua::LuaTable band = tableField("rubberBandPos");
    if (!finite(vx, vy)) return;
    const float gy = world->GetGravity().y;
    // A body's shift per step is limited, so that limit times 30 steps gives the highest speed to
    // preview; a faster shot is shortened and keeps its direction.
    const float maxLen = gamelua::box2dport::maxTranslation() * 29.999998f;
    const float len = std::sqrt(vx * vx + vy * vy);
    if (len > maxLen) {
        // A limit of 0 or below stops the body where it starts.
        const float k = maxLen > 0.f && std::isfinite(len) ? maxLen / len : 0.f;
        vx *= k;
        vy *= k;
    }
    const float px = band.isNumber("x") ? band.get<float>("x") : 0.f;
    const float py = band.isNumber("y") ? band.get<float>("y") : 0.f;
    const float anim = isNumber("g_sling_scope_animation") ? get<float>("g_sling_scope_animation") : 0.f;
    const float p2w = isNumber("physicsToWorld") ? get<float>("physicsToWorld") : 0.f;
    if (!finite(px, py) || !finite(anim, p2w) || !std::isfinite(gy)) return;

    gr::Context::DrawState& s = context->getDrawState();
    const math::float2 savedScale = s.scale, savedTranslation = s.translation;
    // Sums the steps in closed form: gravity is added before each move, so after m steps it has
    // added m(m + 1) / 2 shares of 1/900. With gy 10, vy 0 and m 3 that is 10 x 6 / 900, about
    // 0.067.
    auto heightAfter = [&](float m) { return (vy * 0.033333335f + gy * 0.0005555556f * (m + 1.f)) * m; };
    // The start wraps within one gap, which makes the dots wander as the animation value grows:
    // 0.25 starts at 0.05, and 1 starts at 0 again.
    for (float t = std::fmod(anim * 0.2f, 0.2f); t < 3.0f; t += 0.2f) {
        const float k = t * 29.999998f;
        const float n = std::floor(k), fr = k - n;
        // Between two steps the height is interpolated in a straight line: t = 0.25 is about 7.5
        // steps, halfway between the heights after 7 and 8.
        const float y = py + heightAfter(n) + (heightAfter(n + 1.f) - heightAfter(n)) * fr;
        const float x = px + vx * 0.033333335f * k;
        // Falls from 1 towards 0 and stays above 0 because t is below 3; dividing translation and
        // position by it leaves the dot in place while it shrinks.
        const float d = 1.f - t / 3.f;
        s.scale = math::float2(savedScale.x * d, savedScale.y * d);
        s.translation = math::float2(savedTranslation.x / d, savedTranslation.y / d);
        resources->drawSprite("SLINGSCOPE_DOT", PIVOT, x * p2w / d, y * p2w / d);
    }
    s.scale = savedScale;
    s.translation = savedTranslation;
}

// The pointer of the other kind is left as it was; isCompoSprite decides which one is drawn. An
// unknown object is ignored, unlike in setTexture.
void GameLua::setSprite(const std::string& objectName, const std::string& spriteName) {
    GameObject* o = findObject(objectName);
    if (!o) return;
    o->spriteName = spriteName;
    if (game::CompoSpriteSet* set = resources->getCompoSpriteSetOfCompoSprite(spriteName)) {
        o->isCompoSprite = true;
        o->compoSprite = set->getCompoSprite(spriteName);
    } else {
        o->isCompoSprite = false;
        o->sprite = resources->getSprite(spriteName);
    }
}

void GameLua::setTexture(const std::string& objectName, const std::string& sheetName) {
    GameObject* found = findObject(objectName);
    // The checked find's text, raised as a Lua error so that a script can catch it.
    if (!found) throw lua::LuaException(lang::Format("map::at:  key not found"));
    GameObject& o = *found;
    o.textureName = sheetName;
    game::SpriteSheet* sheet = resources->getSpriteSheet(sheetName);
    // An unknown sheet leaves the texture null, and the object is then drawn unmasked.
    o.texture = sheet ? sheet->getTexture() : nullptr;
    if (o.sprite) maskedImageFor(o.sprite->getSpriteSheet(), sheetName);
}

// Looks up the sprites again by name for the objects listed in a layer; an object in no layer
// keeps its old pointers. The masked images go first, because they were filed under the former
// sheets, and are made again below.
void GameLua::restoreSpriteReferences() {
    maskedImages.clear();
    for (const auto& layer : zOrderLayers) {
        for (const std::string& name : layer.second) {
            const auto found = objectsByName.find(name);
            if (found == objectsByName.end()) continue;
            GameObject& o = *found->second;
            if (o.isCompoSprite) {
                game::CompoSpriteSet* set = resources->getCompoSpriteSetOfCompoSprite(o.spriteName);
                o.compoSprite = set ? set->getCompoSprite(o.spriteName) : nullptr;
            } else {
                o.sprite = resources->getSprite(o.spriteName);
                if (o.sprite) maskedImageFor(o.sprite->getSpriteSheet(), o.textureName);
            }
            if (o.texture) {
                // A sheet that is not loaded now keeps the old image, so that a later
                // call can still resolve the name.
                if (game::SpriteSheet* sheet = resources->getSpriteSheet(o.textureName)) {
                    // A loaded sheet without a texture also keeps the old image.
                    if (sheet->getTexture()) o.texture = sheet->getTexture();
                }
            }
        }
    }
    // The theme's and the particles' sprites were resolved from the same sheets.
    for (ThemeLayer& layer : backgroundLayers) layer.restoreSprites(*resources);
    for (ThemeLayer& layer : foregroundLayers) layer.restoreSprites(*resources);
    if (particles) particles->restoreSprites();
}

#include <game/CompoSprite.h>

#include <algorithm>
#include <cmath>

#include <game/SpriteSheet.h>
#include <game/detail/Numeric.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <lang/Log.h>

namespace game {

namespace {

// The linear part with columns normalize(cos a, sin a) * kx and
// normalize(-sin a, cos a) * ky, translated by (tx, ty).
Transform rotationScale(float angle, float kx, float ky, float tx, float ty) {
    // cos 0 and sin 0 are exact: the unturned case needs no trigonometry.
    if (angle == 0.f) return Transform::make2D(kx, 0.f, 0.f, ky, tx, ty);
    const float c = std::cos(angle), s = std::sin(angle);
    const math::float2 u = math::normalize(math::float2(c, s));
    const math::float2 v = math::normalize(math::float2(-s, c));
    return Transform::make2D(u.x * kx, u.y * kx, v.x * ky, v.y * ky, tx, ty);
}

}  // namespace

CompoSprite::Entry::~Entry() = default;

void CompoSprite::Entry::refreshLinear() const {
    const float kx = scaleX * flipX, ky = scaleY * flipY;
    // Equal inputs give the same L (up to the sign of a zero, which changes no
    // position); a NaN input never compares equal and is recomputed each time.
    if (angle != cachedAngle_ || kx != cachedKx_ || ky != cachedKy_) {
        const auto& m = rotationScale(angle, kx, ky, 0.f, 0.f).matrix.m;
        linear_[0] = m[0][0];
        linear_[1] = m[1][0];
        linear_[2] = m[0][1];
        linear_[3] = m[1][1];
        cachedAngle_ = angle;
        cachedKx_ = kx;
        cachedKy_ = ky;
    }
}

void CompoSprite::Entry::affine(float out[6]) const {
    refreshLinear();
    const float px = sprite ? static_cast<float>(sprite->getPivotX()) : 0.f;
    const float py = sprite ? static_cast<float>(sprite->getPivotY()) : 0.f;
    out[0] = linear_[0];
    out[1] = linear_[1];
    out[2] = linear_[2];
    out[3] = linear_[3];
    // L x translation(-pivot), then (x, y) added.
    out[4] = (linear_[0] * -px + linear_[2] * -py) + x;
    out[5] = (linear_[1] * -px + linear_[3] * -py) + y;
}

Transform CompoSprite::Entry::getTransform() const {
    float a[6];
    affine(a);
    return Transform::make2D(a[0], a[1], a[2], a[3], a[4], a[5]);
}

CompoSprite::CompoSprite() = default;

CompoSprite::~CompoSprite() = default;

void CompoSprite::append(const lang::Ptr<Entry>& entry) {
    parts_.push_back(entry);
    if (parts_.size() <= NEAR_PARTS) nearParts_[parts_.size() - 1] = entry.ptr();
    partIndex_[entry->name] = entry;
    updateBounds();
}

void CompoSprite::addEntry(const std::string& name, Sprite* sprite, float x, float y) {
    lang::Ptr<Entry> e = new Entry;
    e->name = name;
    e->sprite = sprite;
    e->x = x;
    e->y = y;
    append(e);
}

void CompoSprite::addEntry(const std::string& name, const std::string& id, Sprite* sprite,
                           const math::float2& position, const math::float2& scale, const math::float2& flip,
                           float angle) {
    lang::Ptr<Entry> e = new Entry;
    e->name = id.empty() ? name : name + "#" + id;
    e->sprite = sprite;
    e->x = position.x;
    e->y = position.y;
    e->scaleX = scale.x;
    e->scaleY = scale.y;
    e->flipX = flip.x;
    e->flipY = flip.y;
    e->angle = angle;
    append(e);
}

void CompoSprite::renameEntry(const std::string& oldName, const std::string& newName, Sprite* sprite) {
    auto it = partIndex_.find(oldName);
    if (it == partIndex_.end()) return;
    renameEntry(it->second.ptr(), newName, sprite);
}

void CompoSprite::renameEntry(Entry* entry, const std::string& newName, Sprite* sprite) {
    if (std::find(parts_.begin(), parts_.end(), entry) == parts_.end()) return;
    const lang::Ptr<Entry> e = entry;
    auto it = partIndex_.find(e->name);
    // Another part of the old name keeps that index entry.
    if (it != partIndex_.end() && it->second == e && e->name != newName) partIndex_.erase(it);
    e->name = newName;
    e->sprite = sprite;
    partIndex_[newName] = e;
    updateBounds();
}

CompoSprite::Entry* CompoSprite::getSpriteEntry(const std::string& name) const {
    auto it = partIndex_.find(name);
    if (it != partIndex_.end()) return it->second.ptr();
    lang::log::log("", __FILE__, "getSpriteEntry", __LINE__, lang::log::ERROR, "Composite part(%s) not found!",
                   name.c_str());
    return nullptr;
}

CompoSprite::Entry* CompoSprite::getEntry(size_t index) const {
    return index < parts_.size() ? parts_[index].ptr() : nullptr;
}

void CompoSprite::updateBounds() {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    bool any = false;
    for (const lang::Ptr<Entry>& e : parts_) {
        if (!e->visible) continue;
        any = true;
        float m[6];
        e->affine(m);
        const float w = e->sprite ? static_cast<float>(e->sprite->getWidth()) : 0.f;
        const float h = e->sprite ? static_cast<float>(e->sprite->getHeight()) : 0.f;
        const math::float2 corners[4] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
        for (const math::float2& c : corners) {
            const int32_t px = detail::truncToInt32(m[0] * c.x + m[2] * c.y + m[4]);
            const int32_t py = detail::truncToInt32(m[1] * c.x + m[3] * c.y + m[5]);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    }
    if (!any) {
        width_ = height_ = pivotX_ = pivotY_ = 0;
        return;
    }
    // 64-bit differences: parts far apart would overflow 32 bits.
    width_ = detail::clampToInt32(static_cast<int64_t>(maxX) - minX);
    height_ = detail::clampToInt32(static_cast<int64_t>(maxY) - minY);
    pivotX_ = detail::clampToInt32(-static_cast<int64_t>(minX));
    pivotY_ = detail::clampToInt32(-static_cast<int64_t>(minY));
}

void CompoSprite::draw(gr::Context* context, Anchor anchor, float x, float y) const {
    // Each part is a heap object of its own, usually cold in a frame's first pass
    // over the composites: touching them all first lets their cache misses overlap
    // with each other and with the placement below instead of stalling one after
    // the other behind each part's quad.
    const size_t count = parts_.size();
    const Entry* const* const near = count <= NEAR_PARTS ? nearParts_ : nullptr;
    for (size_t i = 0; i < count; ++i) {
        const char* bytes = reinterpret_cast<const char*>(near ? near[i] : parts_[i].ptr());
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + sizeof(Entry) - 1);
    }
    int64_t dx = 0, dy = 0;
    switch (anchor.vertical()) {
    case Anchor::TOP: dy = pivotY_; break;
    case Anchor::VCENTER: dy = static_cast<int64_t>(pivotY_) - (height_ >> 1); break;
    case Anchor::BOTTOM: dy = static_cast<int64_t>(pivotY_) - height_; break;
    default: break;
    }
    switch (anchor.horizontal()) {
    case Anchor::LEFT: dx = pivotX_; break;
    case Anchor::HCENTER: dx = static_cast<int64_t>(pivotX_) - (width_ >> 1); break;
    case Anchor::RIGHT: dx = static_cast<int64_t>(pivotX_) - width_; break;
    default: break;
    }
    x += static_cast<float>(dx);
    y += static_cast<float>(dy);

    gr::Context::DrawState& state = context->getDrawState();
    // The fields set below, written back on the way out, also when a draw throws
    // (a context that is gone); the parts' quads leave the rest of the state as
    // it is.
    struct Transform2D {
        math::float2 translation, scale;
        float rotation;
        float matrix[4];
    };
    const struct Restore {
        gr::Context::DrawState& state;
        const Transform2D saved;
        ~Restore() {
            state.translation = saved.translation;
            state.scale = saved.scale;
            state.rotation = saved.rotation;
            std::copy(saved.matrix, saved.matrix + 4, state.matrix);
        }
    } restore{state,
              {state.translation,
               state.scale,
               state.rotation,
               {state.matrix[0], state.matrix[1], state.matrix[2], state.matrix[3]}}};
    const Transform2D& saved = restore.saved;
    Transform s = rotationScale(saved.rotation, saved.scale.x, saved.scale.y, saved.translation.x,
                                saved.translation.y);
    state.translation = math::float2(0.f, 0.f);
    state.scale = math::float2(1.f, 1.f);
    state.rotation = 0.f;
    state.matrix[0] = 1.f;
    state.matrix[1] = 0.f;
    state.matrix[2] = 0.f;
    state.matrix[3] = 1.f;

    if (count == 0) return;
    auto& m = s.matrix.m;
    const float lx = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
    const float ly = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
    const float s00 = m[0][0], s01 = m[0][1], s10 = m[1][0], s11 = m[1][1];
    const float s03 = (saved.translation.x + x) * lx, s13 = (saved.translation.y + y) * ly;
    // The quads of up to NEAR_PARTS parts are made first and then submitted: the
    // image reads a quad's corners back in wider loads than they were stored with,
    // which the store buffer cannot forward, so the stores must have reached the
    // cache by the time the image reads them.
    struct PartQuad {
        gr::Image* image;
        const float* texCoords;
        float corners[12];
    };
    PartQuad quads[NEAR_PARTS];
    for (size_t first = 0; first < count; first += NEAR_PARTS) {
        const size_t last = std::min(count, first + NEAR_PARTS);
        size_t made = 0;
        for (size_t i = first; i < last; ++i) {
            const Entry* const e = near ? near[i] : parts_[i].ptr();
            if (!e->visible || !e->sprite) continue;
            // Sprite::getImage, inline.
            const SpriteSheet* const sheet = e->sprite->getSpriteSheet();
            gr::Image* const image = sheet ? sheet->getTexture() : nullptr;
            if (!image) continue;
            // The part's affine() in registers: L, then L x translation(-pivot)
            // plus (x, y).
            e->refreshLinear();
            const float* const l = e->linear_;
            const float px = static_cast<float>(e->sprite->getPivotX());
            const float py = static_cast<float>(e->sprite->getPivotY());
            const float a[6] = {l[0], l[1], l[2], l[3], (l[0] * -px + l[2] * -py) + e->x,
                                (l[1] * -px + l[3] * -py) + e->y};
            // M = S x part (the products of Transform's operator*), then the 2D quad
            // of the sprite's corners (0, 0), (w, 0), (0, h), (w, h) through M, as
            // Sprite::drawTransformed makes it.
            const float m00 = s00 * a[0] + s01 * a[1], m10 = s10 * a[0] + s11 * a[1];
            const float m01 = s00 * a[2] + s01 * a[3], m11 = s10 * a[2] + s11 * a[3];
            const float m03 = s00 * a[4] + s01 * a[5] + s03, m13 = s10 * a[4] + s11 * a[5] + s13;
            const float w = static_cast<float>(e->sprite->getWidth());
            const float h = static_cast<float>(e->sprite->getHeight());
            PartQuad& q = quads[made++];
            q.image = image;
            q.texCoords = e->sprite->getTexCoords();
            float* const c = q.corners;
            c[0] = m03, c[1] = m13, c[2] = 0.f;
            c[3] = m00 * w + m03, c[4] = m10 * w + m13, c[5] = 0.f;
            c[6] = m01 * h + m03, c[7] = m11 * h + m13, c[8] = 0.f;
            c[9] = m00 * w + m01 * h + m03, c[10] = m10 * w + m11 * h + m13, c[11] = 0.f;
            if (!detail::allFinite(c, 12)) --made;
        }
        for (size_t k = 0; k < made; ++k)
            quads[k].image->drawQuad(0, quads[k].corners, quads[k].texCoords, static_cast<gr::Shader*>(nullptr),
                                     nullptr);
    }
}

}  // namespace game

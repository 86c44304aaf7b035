// A picture assembled from sprites: parts in drawing order, each placed with its
// sprite's pivot at (x, y) of the composite, scaled, mirrored and rotated about that
// pivot; an index of the parts by name; integer bounds recomputed when a part is
// added or renamed (and by updateBounds after a caller changes a part directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <game/Anchor.h>
#include <game/Sprite.h>
#include <game/Transform.h>
#include <lang/Ptr.h>
#include <math/float2.h>

namespace gr {
class Context;
}

namespace game {

class CompoSprite : public lang::Object {
public:
    // One part. Fields are changed directly by the scripting interface, which then
    // calls updateBounds.
    class Entry : public lang::Object {
    public:
        std::string name;
        // Counted, so a part never points at a freed sprite; a sprite whose sheet is
        // gone draws nothing.
        lang::Ptr<Sprite> sprite;
        float x = 0.f, y = 0.f;
        float scaleX = 1.f, scaleY = 1.f;
        // -1 mirrors along that axis; multiplies the scale.
        float flipX = 1.f, flipY = 1.f;
        // Radians; positive turns the x axis toward the y axis.
        float angle = 0.f;
        // Invisible parts are neither drawn nor counted in the bounds.
        bool visible = true;

        ~Entry() override;
        // Sprite texels to composite coordinates: L (p - pivot) + (x, y), where L
        // turns by angle and scales by scale x flip. Without a sprite the pivot is
        // (0, 0).
        Transform getTransform() const;

    private:
        friend class CompoSprite;
        // The part transform's six values: L column by column, then the translation.
        void affine(float out[6]) const;
        // Brings linear_ up to date with angle and the scale factors; writes only
        // when one of them changed, so a draw reads L back without waiting on stores.
        void refreshLinear() const;

        // L for the angle and factors it was last made from: composites are drawn
        // every frame and their parts rarely change, so the sine and cosine are
        // taken again only when one of the three inputs differs.
        mutable float cachedAngle_ = 0.f, cachedKx_ = 1.f, cachedKy_ = 1.f;
        mutable float linear_[4] = {1.f, 0.f, 0.f, 1.f};
    };

    CompoSprite();
    ~CompoSprite() override;

    // A visible part with scale (1, 1), no flip, angle 0.
    void addEntry(const std::string& name, Sprite* sprite, float x, float y);
    // Named name, or name "#" id when id is not empty (wing#2).
    void addEntry(const std::string& name, const std::string& id, Sprite* sprite, const math::float2& position,
                  const math::float2& scale, const math::float2& flip, float angle);
    // The part indexed under oldName takes newName and sprite and keeps its drawing
    // position. An oldName without a part changes nothing.
    void renameEntry(const std::string& oldName, const std::string& newName, Sprite* sprite);
    // The same for that part, also when another part shares its name (that one
    // keeps the index entry of the old name). A part of another composite changes
    // nothing.
    void renameEntry(Entry* entry, const std::string& newName, Sprite* sprite);
    // The part indexed under name (the later of two of one name); null with the error
    // record "Composite part(%s) not found!" otherwise.
    Entry* getSpriteEntry(const std::string& name) const;
    // The part at that drawing position; null when index is not below the count.
    Entry* getEntry(size_t index) const;
    size_t getEntryCount() const { return parts_.size(); }

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    // From the bounds' top-left corner to the composite's origin.
    int32_t getPivotX() const { return pivotX_; }
    int32_t getPivotY() const { return pivotY_; }
    // From the visible parts; all 0 when none is visible.
    void updateBounds();

    // The visible parts in order, placed by the anchor, through the context's 2D
    // drawing state (translation, scale, rotation), which is restored afterwards.
    void draw(gr::Context* context, Anchor anchor, float x, float y) const;

private:
    void append(const lang::Ptr<Entry>& entry);

    std::vector<lang::Ptr<Entry>> parts_;
    // The first parts again, inside the composite itself: drawing a composite of
    // few parts then finds them without first missing the cache on parts_'s own
    // buffer. Held by parts_, which only grows.
    static constexpr size_t NEAR_PARTS = 8;
    Entry* nearParts_[NEAR_PARTS] = {};
    std::map<std::string, lang::Ptr<Entry>> partIndex_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pivotX_ = 0;
    int32_t pivotY_ = 0;
};

}  // namespace game

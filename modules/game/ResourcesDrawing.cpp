// The registry's drawing by name, sprite metrics and clip rectangle.
#include <game/Resources.h>

#include <game/CompoSprite.h>
#include <gr/Context.h>

namespace game {

namespace {

// What the name's last index entry holds: a sprite or a composite, or neither.
template <class SpriteOp, class CompoOp>
int metric(const Resources& res, const std::string& name, SpriteOp spriteOp, CompoOp compoOp) {
    // The order of the two questions does not matter: both getters go by the name's last entry, so
    // at most one gives a result. The cast is needed because getSprite is declared non-const while
    // the metric getters are const.
    if (const Sprite* sprite = const_cast<Resources&>(res).getSprite(name)) return spriteOp(*sprite);
    if (const CompoSprite* compo = res.getCompoSprite(name)) return compoOp(*compo);
    return 0;
}

}  // namespace

// One lookup of the name's last entry serves both kinds.
void Resources::drawSprite(const std::string& name, Anchor anchor, float x, float y) {
    // The string's own buffer address becomes the key of the name cache, so a name kept in one
    // long-lived string is found there again.
    drawSprite(name.data(), name.size(), anchor, x, y);
}

void Resources::drawSprite(const char* text, size_t length, Anchor anchor, float x, float y) {
    // The entry points into nameIndex_ and is used at once. It must not be kept across anything
    // that adds or releases sheets or sets.
    const IndexEntry* e = lastEntry(text, length);
    if (!e) return;
    // The type tag decides which cast is valid, because the entry holds only a lang::Object. Tag
    // and object must therefore be set together when indexing.
    if (e->type == IndexEntry::SPRITE)
        static_cast<const Sprite*>(e->object.ptr())->draw(context_, anchor, x, y, nullptr, nullptr);
    else if (e->type == IndexEntry::COMPO_SPRITE)
        static_cast<const CompoSprite*>(e->object.ptr())->draw(context_, anchor, x, y);
}

void Resources::drawSprite(const std::string& name, Anchor anchor, float x, float y, float width, float height) {
    drawSprite(name.data(), name.size(), anchor, x, y, width, height);
}

void Resources::drawSprite(const char* text, size_t length, Anchor anchor, float x, float y, float width,
                           float height) {
    const IndexEntry* e = lastEntry(text, length);
    if (!e) return;
    if (e->type == IndexEntry::SPRITE)
        static_cast<const Sprite*>(e->object.ptr())->drawStretched(context_, anchor, x, y, width, height, nullptr,
                                                                    nullptr);
    else if (e->type == IndexEntry::COMPO_SPRITE)
        static_cast<const CompoSprite*>(e->object.ptr())->draw(context_, anchor, x, y);
}

int Resources::getSpriteWidth(const std::string& name) const {
    // Composite metrics are cast to int, which cuts any fraction toward zero: 12.7 would give 12.
    return metric(*this, name, [](const Sprite& s) { return s.getWidth(); },
                  [](const CompoSprite& c) { return static_cast<int>(c.getWidth()); });
}

int Resources::getSpriteHeight(const std::string& name) const {
    return metric(*this, name, [](const Sprite& s) { return s.getHeight(); },
                  [](const CompoSprite& c) { return static_cast<int>(c.getHeight()); });
}

// For a negative pivot the cast also goes toward zero: -3.5 would give -3, not -4.
int Resources::getSpritePivotX(const std::string& name) const {
    return metric(*this, name, [](const Sprite& s) { return s.getPivotX(); },
                  [](const CompoSprite& c) { return static_cast<int>(c.getPivotX()); });
}

int Resources::getSpritePivotY(const std::string& name) const {
    return metric(*this, name, [](const Sprite& s) { return s.getPivotY(); },
                  [](const CompoSprite& c) { return static_cast<int>(c.getPivotY()); });
}

void Resources::setClipRect(const gr::Rect& rect) {
    clipRect_ = rect;
    // The member serves getClipRect and the draw state serves rendering, so both are written
    // together. A scissorRect changed directly on the context does not show up in getClipRect.
    context_->getDrawState().scissorRect = rect;
}

}  // namespace game

// A named set of composite sprites, as one composite file describes them.
#pragma once

#include <map>
#include <string>

#include <game/CompoSprite.h>
#include <lang/Ptr.h>

namespace game {

class CompoSpriteSet : public lang::Object {
public:
    using CompoMap = std::map<std::string, lang::Ptr<CompoSprite>>;

    CompoSpriteSet();
    ~CompoSpriteSet() override;

    // Stores compo under name with a reference, releasing one stored before.
    void add(const std::string& name, CompoSprite* compo);
    // Null when absent.
    CompoSprite* getCompoSprite(const std::string& name) const;
    const CompoMap& getCompoSprites() const { return compos_; }

private:
    CompoMap compos_;
};

}  // namespace game

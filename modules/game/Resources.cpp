/*
 * Loads sprite sheets and composite sets, holds them in maps by key, and resolves single names
 * through one index shared by both kinds. Each name has a list of entries, of which the last added
 * wins; removing its owner uncovers the one before. A small cache keyed by string address sits in
 * front and holds raw pointers into those lists, so it must be emptied whenever they change.
 * Replacing an object means unindexing the old one, indexing the new one, then storing it.
 */
#include <game/Resources.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <audio/AudioClip.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <game/SheetLoader.h>
#include <game/detail/ResourceKeys.h>
#include <gr/Context.h>
#include <gr/Image.h>

namespace game {

Resources::Resources(gr::Context* context) : context_(context) {}

Resources::~Resources() {
    // The output goes first, so no sound of a clip is mixed after the clip is dropped.
    audioOutput_ = nullptr;
    currentFont_ = nullptr;
    fonts_.clear();
    loadQueue_.clear();
    // The cache points into nameIndex_, so it is emptied before the index goes.
    forgetNames();
    nameIndex_.clear();
    compoSpriteSets_.clear();
    spriteSheets_.clear();
}

std::string Resources::fullPath(const io::PathName& name) const {
    return io::PathName(resourcePath_.path, name.path).path;
}

SpriteSheet* Resources::createSpriteSheet(const std::string& name, int flags) {
    const io::PathName parsed(name);
    const std::string key = detail::sheetKey(parsed);
    auto held = spriteSheets_.find(key);
    // Without RELOAD a held key is answered without touching the file, even if the value held is
    // null.
    if (!(flags & RELOAD) && held != spriteSheets_.end()) return held->second.ptr();
    const std::string path = fullPath(parsed);
    const lang::Ptr<SpriteSheet> sheet = detail::loaderFor(parsed, path)->loadSpriteSheet(context_, path);
    // Looked up again, so that what is unindexed is what the map holds after the load.
    held = spriteSheets_.find(key);
    // Must come before indexSheet: unindexing removes entries by type and key, and would take the
    // new sheet's entries for shared names as well.
    if (held != spriteSheets_.end()) unindexSheet(key, held->second.ptr());
    indexSheet(key, sheet.ptr());
    spriteSheets_[key] = sheet;
    return sheet.ptr();
}

CompoSpriteSet* Resources::createCompoSpriteSet(const std::string& name, int flags) {
    const io::PathName parsed(name);
    const std::string key = detail::sheetKey(parsed);
    auto held = compoSpriteSets_.find(key);
    if (!(flags & RELOAD) && held != compoSpriteSets_.end()) return held->second.ptr();
    const std::string path = fullPath(parsed);
    // The JSON loader gives no set for a document without composites: as empty.
    const lang::Ptr<CompoSpriteSet> set = detail::loaderFor(parsed, path)->loadCompositeSet(path, spriteSheets_);
    // Creates an empty slot when there is none, so a file without composites is remembered and
    // later calls return null without loading it again. A reload that finds no composites leaves
    // the earlier set in place.
    lang::Ptr<CompoSpriteSet>& slot = compoSpriteSets_[key];
    if (set && !set->getCompoSprites().empty()) {
        if (slot) unindexSet(key, slot.ptr());
        indexSet(key, set.ptr());
        slot = set;
    }
    return slot.ptr();
}

void Resources::addSpriteSheet(const std::string& name, SpriteSheet* sheet) {
    const lang::Ptr<SpriteSheet> keep = sheet;
    auto held = spriteSheets_.find(name);
    if (held != spriteSheets_.end()) unindexSheet(name, held->second.ptr());
    indexSheet(name, sheet);
    spriteSheets_[name] = keep;
}

void Resources::captureSprite(const std::string& name) {
    auto held = spriteSheets_.find(name);
    if (held != spriteSheets_.end() && held->second) {
        // Captures into the held sheet's texture, so the sheet, its sprite and the index entries
        // stay as they are.
        context_->captureScreen(held->second->getTexture());
        return;
    }
    const lang::Ptr<gr::Image> image = context_->captureScreen(nullptr);
    const lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image.ptr());
    // The one sprite carries the sheet's own name and spans the whole image, mirrored vertically
    // when the image reports itself as a screen capture.
    sheet->addSprite(name, 0, 0, image->getWidth(), image->getHeight(), 0, 0,
                     image->isScreenCapture() ? Sprite::UV_MIRROR_Y : Sprite::UV_NORMAL);
    addSpriteSheet(name, sheet.ptr());
}

void Resources::releaseSpriteSheet(const std::string& name, bool keepSheet) {
    const std::string key = detail::sheetKey(io::PathName(name));
    auto held = spriteSheets_.find(key);
    if (held == spriteSheets_.end()) return;
    // The names leave the index even with keepSheet. The sheet then stays under its key without
    // its image, and createSpriteSheet without RELOAD returns that same object.
    unindexSheet(key, held->second.ptr());
    if (!keepSheet) spriteSheets_.erase(held);
    else if (held->second) held->second->releaseImage();
}

void Resources::releaseCompoSpriteSet(const std::string& name) {
    const std::string key = detail::sheetKey(io::PathName(name));
    auto held = compoSpriteSets_.find(key);
    if (held == compoSpriteSets_.end()) return;
    unindexSet(key, held->second.ptr());
    compoSpriteSets_.erase(held);
}

SpriteSheet* Resources::getSpriteSheet(const std::string& key) const {
    auto it = spriteSheets_.find(key);
    return it == spriteSheets_.end() ? nullptr : it->second.ptr();
}

const Resources::IndexEntry* Resources::lastEntry(const std::string& name) const {
    auto it = nameIndex_.find(name);
    // An empty list counts as unknown, since unindex leaves emptied lists in the map. The pointer
    // holds only until this name's list changes.
    return it == nameIndex_.end() || it->second.empty() ? nullptr : &it->second.back();
}

const Resources::IndexEntry* Resources::lastEntry(const char* text, size_t length) const {
    // Fibonacci hashing of the address: its low bits are alignment, its high bits
    // shared by every string of a heap.
    const uint64_t address = reinterpret_cast<uintptr_t>(text);
    // The shift leaves the top six bits, 0 to 63, before the modulo picks a set.
    const size_t set = static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 58) % NAME_SETS;
    NameSlot* const ways = nameCache_ + set * NAME_WAYS;
    for (size_t w = 0; w < NAME_WAYS; ++w) {
        const NameSlot& slot = ways[w];
        // The address alone proves nothing: Lua may free a string and place another there, so
        // length and bytes must match too. A hit may return null, as failed lookups are cached as
        // well.
        if (slot.text == text && slot.name.size() == length && std::memcmp(slot.name.data(), text, length) == 0)
            return slot.entry;
    }
    NameSlot& slot = ways[nameVictim_[set]];
    // Slots of a set are replaced in turn, whatever their last use.
    nameVictim_[set] = static_cast<uint8_t>((nameVictim_[set] + 1) % NAME_WAYS);
    // The slot's buffer is reused, so a steady miss allocates nothing.
    slot.name.assign(text, length);
    const IndexEntry* entry = lastEntry(slot.name);
    slot.text = text;
    slot.entry = entry;
    return entry;
}

void Resources::forgetNames() {
    for (NameSlot& slot : nameCache_) {
        // A null address matches no real string; the name buffers are kept for reuse.
        slot.text = nullptr;
        slot.entry = nullptr;
    }
}

Sprite* Resources::getSprite(const std::string& spriteName) {
    const IndexEntry* e = lastEntry(spriteName);
    // Only the winning entry is considered. If a composite of the same name was indexed later,
    // this gives null and not the older sprite.
    return e && e->type == IndexEntry::SPRITE ? static_cast<Sprite*>(e->object.ptr()) : nullptr;
}

CompoSprite* Resources::getCompoSprite(const std::string& name) const {
    const IndexEntry* e = lastEntry(name);
    return e && e->type == IndexEntry::COMPO_SPRITE ? static_cast<CompoSprite*>(e->object.ptr()) : nullptr;
}

SpriteSheet* Resources::getSpriteSheetOfSprite(const std::string& spriteName) const {
    const IndexEntry* e = lastEntry(spriteName);
    return e && e->type == IndexEntry::SPRITE ? getSpriteSheet(e->owner) : nullptr;
}

CompoSpriteSet* Resources::getCompoSpriteSetOfCompoSprite(const std::string& name) const {
    const IndexEntry* e = lastEntry(name);
    if (!e || e->type != IndexEntry::COMPO_SPRITE) return nullptr;
    // The entry stores its owner's key, not a pointer, so the set is looked up afresh.
    auto it = compoSpriteSets_.find(e->owner);
    return it == compoSpriteSets_.end() ? nullptr : it->second.ptr();
}

void Resources::indexSheet(const std::string& key, SpriteSheet* sheet) {
    if (!sheet) return;
    // Comes before the insertions: push_back can move a list's entries and leave cached pointers
    // dangling, and a cached failure would hide a name that now exists.
    forgetNames();
    for (const auto& s : sheet->getSprites())
        nameIndex_[s.first].push_back(IndexEntry{IndexEntry::SPRITE, key, s.second.ptr()});
}

void Resources::indexSet(const std::string& key, CompoSpriteSet* set) {
    if (!set) return;
    forgetNames();
    for (const auto& c : set->getCompoSprites())
        nameIndex_[c.first].push_back(IndexEntry{IndexEntry::COMPO_SPRITE, key, c.second.ptr()});
}

// One key holds one object at a time, so the entries of that type and owner are
// exactly the object's, also for a name whose object the owner replaced since.
void Resources::unindex(int type, const std::string& key, const std::string& name) {
    forgetNames();
    auto it = nameIndex_.find(name);
    if (it == nameIndex_.end()) return;
    std::vector<IndexEntry>& list = it->second;
    // remove_if keeps the order of the rest, so the last entry is still the newest. With entries
    // from A, B and C, removing C makes B the answer.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const IndexEntry& e) { return e.type == type && e.owner == key; }),
               list.end());
}

void Resources::unindexSheet(const std::string& key, SpriteSheet* sheet) {
    if (!sheet) return;
    // The names come from the sheet itself, so it must still hold its sprites at this point.
    for (const auto& s : sheet->getSprites()) unindex(IndexEntry::SPRITE, key, s.first);
}

void Resources::unindexSet(const std::string& key, CompoSpriteSet* set) {
    if (!set) return;
    for (const auto& c : set->getCompoSprites()) unindex(IndexEntry::COMPO_SPRITE, key, c.first);
}

}  // namespace game

// The game toolkit's registry of loaded resources: sprite sheets and composite-sprite
// sets loaded by file name under short keys, one index that resolves sprite and
// composite-sprite names across everything loaded (the entry added last wins), and
// a queue of pending loads that can be spread over frames. Main thread only.
// Returned pointers are borrowed: valid until their entry is replaced or released.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <io/PathName.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
}

namespace game {

class Resources : public lang::Object, public SpriteProvider {
public:
    // Bit 0 of a create operation's flags: read the file even when the key is held.
    static constexpr int RELOAD = 1;

    // Where a sprite or composite-sprite name is found.
    struct IndexEntry {
        enum Type { SPRITE = 1, COMPO_SPRITE = 2 };
        int type;
        // The key of the owning sheet or set.
        std::string owner;
        // The Sprite (type 1) or CompoSprite (type 2); counted, so an entry never
        // points at freed memory even when its owner's map changed after indexing.
        lang::Ptr<lang::Object> object;
    };

    struct LoadRequest {
        // The resource kinds 2 to 4 are loaded by the font, text and sound
        // operations of the registry, which extend the dispatch in ResourcesQueue.cpp.
        enum Type { SPRITE_SHEET = 0, COMPO_SPRITE_SET = 1, BITMAP_FONT = 2, TEXT_GROUP_SET = 3, AUDIO_CLIP = 4 };
        // The file name as given to the queue.
        std::string name;
        // The clip name for AUDIO_CLIP; empty otherwise.
        std::string clipName;
        int type;
    };

    // context is not owned; it must outlive the registry.
    explicit Resources(gr::Context* context);
    ~Resources() override;

    gr::Context* getContext() const { return context_; }
    // The folder later create operations read from.
    void setPath(const std::string& path) { resourcePath_ = io::PathName(path); }
    const io::PathName& getPath() const { return resourcePath_; }

    // Key: the file name without folder and up to two extensions (gfx/menu.png.dat
    // gives menu). Without RELOAD a held key returns its sheet without reading. The
    // loader follows the extension: ".dat" chunk files, ".json" atlases; any other
    // throws lang::Exception. Loader failures pass on and leave everything as it was.
    SpriteSheet* createSpriteSheet(const std::string& name, int flags);
    // As createSpriteSheet, parts found in the registered sheets. A file without
    // composite sprites registers nothing: the key then holds no set, and this and
    // later calls without RELOAD return null.
    CompoSpriteSet* createCompoSpriteSet(const std::string& name, int flags);
    // Registers a sheet made elsewhere under name exactly (a reference is taken).
    void addSpriteSheet(const std::string& name, SpriteSheet* sheet);
    // Copies the screen into the image of the sheet held under name, or into a new
    // sheet of one sprite named name covering the whole capture.
    void captureSprite(const std::string& name);
    // With keepSheet the sheet stays registered without its image and its sprites
    // leave the index; otherwise it is dropped. An unknown key does nothing.
    void releaseSpriteSheet(const std::string& name, bool keepSheet);
    void releaseCompoSpriteSet(const std::string& name);

    // Lookups take the key itself; null when absent.
    SpriteSheet* getSpriteSheet(const std::string& key) const;
    const std::map<std::string, lang::Ptr<SpriteSheet>>& getSpriteSheets() const { return spriteSheets_; }
    // Resolved by the name's last index entry: null when that entry is of the other kind.
    Sprite* getSprite(const std::string& spriteName) override;
    CompoSprite* getCompoSprite(const std::string& name) const;
    SpriteSheet* getSpriteSheetOfSprite(const std::string& spriteName) const;
    CompoSpriteSet* getCompoSpriteSetOfCompoSprite(const std::string& name) const;

    // A name already pending (of any kind) is not queued again.
    void queueSpriteSheet(const std::string& name);
    void queueCompoSpriteSet(const std::string& name);
    size_t getQueuedCount() const { return loadQueue_.size(); }
    // Takes the oldest request off the queue, then loads it without RELOAD (a
    // failure passes on with the request already gone). Nothing when empty.
    void loadNextQueued();
    void loadAllQueued();

private:
    // Appends request unless one of the same name is pending.
    void enqueue(const LoadRequest& request);
    // Loads one request taken off the queue.
    void perform(const LoadRequest& request);
    // The file at name under the resource folder.
    std::string fullPath(const io::PathName& name) const;
    const IndexEntry* lastEntry(const std::string& name) const;
    void indexSheet(const std::string& key, SpriteSheet* sheet);
    void unindexSheet(const std::string& key, SpriteSheet* sheet);
    void indexSet(const std::string& key, CompoSpriteSet* set);
    void unindexSet(const std::string& key, CompoSpriteSet* set);
    void unindex(int type, const std::string& key, const std::string& name);

    gr::Context* context_;
    io::PathName resourcePath_;
    std::map<std::string, lang::Ptr<SpriteSheet>> spriteSheets_;
    std::map<std::string, lang::Ptr<CompoSpriteSet>> compoSpriteSets_;
    std::map<std::string, std::vector<IndexEntry>> nameIndex_;
    std::vector<LoadRequest> loadQueue_;
};

}  // namespace game

// The game toolkit's registry of loaded resources: sprite sheets and composite-sprite
// sets loaded by file name under short keys, one index that resolves sprite and
// composite-sprite names across everything loaded (the entry added last wins), and
// a queue of pending loads that can be spread over frames. Main thread only.
// Returned pointers are borrowed: valid until their entry is replaced or released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <audio/AudioFormat.h>
#include <game/Anchor.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <gr/Color.h>
#include <gr/Rect.h>
#include <io/PathName.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
}

namespace io {
class InputStream;
}

namespace audio {
class AudioClip;
class AudioInput;
class AudioOutput;
}  // namespace audio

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
    // Loaded with createBitmapFont, createTextGroupSet and createAudio(name, clip,
    // streamed).
    void queueBitmapFont(const std::string& name);
    void queueTextGroupSet(const std::string& name);
    void queueAudio(const std::string& fileName, const std::string& clipName);

    // Drawing by sprite or composite-sprite name (the last index entry); unknown
    // names draw nothing. A composite ignores width and height.
    void drawSprite(const std::string& name, Anchor anchor, float x, float y);
    void drawSprite(const std::string& name, Anchor anchor, float x, float y, float width, float height);
    // The same for a name of length bytes at text (the scripts' strings, read in
    // place). Drawing one name again and again from the same place looks it up once.
    void drawSprite(const char* text, size_t length, Anchor anchor, float x, float y);
    void drawSprite(const char* text, size_t length, Anchor anchor, float x, float y, float width, float height);
    // Of the sprite or composite sprite; 0 for an unknown name.
    int getSpriteWidth(const std::string& name) const;
    int getSpriteHeight(const std::string& name) const;
    int getSpritePivotX(const std::string& name) const;
    int getSpritePivotY(const std::string& name) const;
    // Stored and written into the context's scissorRect unchecked; read back as stored.
    void setClipRect(const gr::Rect& rect);
    const gr::Rect& getClipRect() const { return clipRect_; }

    // Fonts: bitmap fonts under the file's base name (one extension dropped), system
    // fonts under name exactly. Constructor failures pass on and store nothing.
    IFont* createBitmapFont(const std::string& name, int flags);
    IFont* createSystemFont(const std::string& name, const std::string& fontName, int size, const gr::Color& color,
                            int style, int flags);
    IFont* createSystemFontWithStroke(const std::string& name, const std::string& fontName, int size,
                                      const gr::Color& color, int style, int strokeWidth,
                                      const gr::Color& strokeColor, int flags);
    // Key: the base name of name. The current font stays usable until another is chosen.
    void releaseFont(const std::string& name);
    // An unknown key keeps the current font.
    void useFont(const std::string& key);
    IFont* getFont() const { return currentFont_.ptr(); }
    const std::string& getFontName() const { return currentFontName_; }
    IFont* getFont(const std::string& key) const;
    // These throw lang::Exception "No font is set while trying to ..." without a current font.
    int getStringWidth(const std::string& text, int start, int count);
    int getFontMaxAscending();
    int getFontMaxDescending();
    int getFontLeading();
    int getFontTracking();
    int getFontHeight();
    // The text of key in the set's current-language group (key itself for an unknown
    // set), in the current font at scale 1.
    void drawString(const std::string& textGroupSetKey, const std::string& key, Anchor anchor, float x, float y);

    // Text group sets under the file's base name; the language list is read after
    // the set is registered.
    TextGroupSet* createTextGroupSet(const std::string& name, int flags);
    void releaseTextGroupSet(const std::string& name);
    TextGroupSet* getTextGroupSet(const std::string& key) const;
    // Releases every group of the set, then loads language; an unknown set does nothing.
    void loadLocale(const std::string& textGroupSetKey, const std::string& language);
    void useLocale(const std::string& language) { locale_ = language; }
    const std::string& getLocale() const { return locale_; }
    // key itself for an unknown set; the group's exceptions pass on.
    const std::string& getString(const std::string& textGroupSetKey, const std::string& key);

    // Sound. A failing output is swallowed (null); the input's failure passes on.
    audio::AudioOutput* createAudioOutput(const audio::AudioFormat& format);
    audio::AudioInput* createAudioInput(const audio::AudioFormat& format);
    audio::AudioOutput* getAudioOutput() const;
    audio::AudioInput* getAudioInput() const;
    const audio::AudioFormat& getAudioFormat() const { return audioFormat_; }
    bool startAudioOutput();
    void stopAudioOutput();
    bool startAudioInput();
    void stopAudioInput();
    // Ignored without an output; 0 without one.
    void setMasterVolume(float volume);
    float getMasterVolume() const;
    // Throws "Trying to set/get track volume but no audio output has been created"
    // without an output; the output's range check passes on.
    void setTrackVolume(int track, float volume);
    float getTrackVolume(int track);

    // Clips are keyed by name. Decoder and file failures pass on and keep the clip
    // held under name; a replaced clip's sounds are stopped first.
    audio::AudioClip* createAudio(const std::string& fileName, const std::string& name, bool streamed);
    audio::AudioClip* createAudio(const lang::Ptr<io::InputStream>& stream, const std::string& name,
                                  bool streamed);
    audio::AudioClip* createCompositeAudio(const std::string& name,
                                           const std::vector<lang::Ptr<audio::AudioClip>>& parts);
    void releaseAudio(const std::string& name);
    audio::AudioClip* getAudio(const std::string& name) const;
    // -1 for an unknown clip; these throw "Trying to ... but no audio output has
    // been created" without an output.
    int playAudio(const std::string& name, bool loop, int track, float volume, float speed, float delay,
                  float extra1, float extra2);
    void stopAudio(const std::string& name);
    void stopAudio(int soundId);
    void pauseAudio(const std::string& name);
    void pauseAudio(int soundId);
    void resumeAudio(const std::string& name);
    void resumeAudio(int soundId);
    void stopAllAudio();
    // False without an output.
    bool isAudioPlaying(const std::string& name) const;
    bool isAudioPlaying(int soundId) const;

private:
    // The output, or lang::Exception "Trying to <action> but no audio output has been created".
    audio::AudioOutput& requireOutput(const char* action) const;
    void storeClip(const std::string& name, audio::AudioClip* clip);

    // Appends request unless one of the same name is pending.
    void enqueue(const LoadRequest& request);
    // Loads one request taken off the queue.
    void perform(const LoadRequest& request);
    // The file at name under the resource folder.
    std::string fullPath(const io::PathName& name) const;
    // The newest entry of name: a plain lookup for names built by the caller,
    // whose addresses seldom repeat.
    const IndexEntry* lastEntry(const std::string& name) const;
    // The same through nameCache_, for names read in place (a script's strings,
    // literals) whose addresses do repeat.
    const IndexEntry* lastEntry(const char* text, size_t length) const;
    // Empties nameCache_: called before every change of nameIndex_, which moves or
    // frees the entries the slots point at.
    void forgetNames();
    void indexSheet(const std::string& key, SpriteSheet* sheet);
    void unindexSheet(const std::string& key, SpriteSheet* sheet);
    void indexSet(const std::string& key, CompoSpriteSet* set);
    void unindexSet(const std::string& key, CompoSpriteSet* set);
    void unindex(int type, const std::string& key, const std::string& name);

    gr::Context* context_;
    io::PathName resourcePath_;
    std::map<std::string, lang::Ptr<SpriteSheet>> spriteSheets_;
    std::map<std::string, lang::Ptr<CompoSpriteSet>> compoSpriteSets_;
    // Hashed: every sprite drawn by name looks its name up here once.
    std::unordered_map<std::string, std::vector<IndexEntry>> nameIndex_;
    // Names resolved lately, by the address of the caller's text: a slot answers
    // only for the same address holding the same bytes, so a reused address never
    // resolves to another name. entry may be null (an unknown name). An address
    // goes to one set of NAME_WAYS slots, where a miss replaces the slots in turn:
    // a scene's few dozen names stay resolved even where their addresses share a set.
    struct NameSlot {
        const char* text = nullptr;
        std::string name;
        const IndexEntry* entry = nullptr;
    };
    static constexpr size_t NAME_SETS = 64, NAME_WAYS = 4;
    mutable NameSlot nameCache_[NAME_SETS * NAME_WAYS];
    mutable uint8_t nameVictim_[NAME_SETS] = {};  // per set: the way a miss replaces next
    std::vector<LoadRequest> loadQueue_;

    gr::Rect clipRect_{-10000, -10000, 10000, 10000};
    std::map<std::string, lang::Ptr<IFont>> fonts_;
    // Counted, so a released or reloaded font stays valid while it is current.
    lang::Ptr<IFont> currentFont_;
    std::string currentFontName_;
    std::map<std::string, lang::Ptr<TextGroupSet>> textGroupSets_;
    std::string locale_ = "en_EN";

    lang::Ptr<audio::AudioOutput> audioOutput_;
    lang::Ptr<audio::AudioInput> audioInput_;
    audio::AudioFormat audioFormat_{2, 16, 44100};
    std::map<std::string, lang::Ptr<audio::AudioClip>> audioClips_;
};

}  // namespace game

// The adapters behind the methods of "res": each reads its arguments from the Lua
// stack, applies the defaults, calls the registry and pushes its results. Typed
// adapters take their arguments as parameters (read strictly by the trampoline);
// raw ones read the stack themselves.
#pragma once

#include <string>

#include <game/LuaResources.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace game {

struct LuaResources::Methods {
    Methods(LuaResources& owner, Resources& resources) : object(owner), res(resources) {}

    void registerAll();

    // Raw reads: an optional boolean (the default unless a boolean is there) and a
    // string or number as text (false for other values).
    static bool optionalBool(lua::LuaState* s, int index, bool fallback);
    static bool textAt(lua::LuaState* s, int index, std::string& out);

    // Sprites and sheets.
    void setPath(std::string path) { res.setPath(path); }
    int createSpriteSheet(lua::LuaState* s);
    int createCompoSpriteSet(lua::LuaState* s);
    void captureSprite(std::string name) { res.captureSprite(name); }
    int releaseSpriteSheet(lua::LuaState* s);
    void releaseCompoSpriteSet(std::string name) { res.releaseCompoSpriteSet(name); }
    int drawSprite(lua::LuaState* s);
    void setClipRect(float x, float y, float width, float height);
    int getClipRect(lua::LuaState* s);
    int getSpriteBounds(lua::LuaState* s);
    int getSpritePivot(lua::LuaState* s);

    // Composite sprites.
    int getCompoSpriteBounds(lua::LuaState* s);
    int getCompoSpriteData(lua::LuaState* s);
    int getCompoSpriteEntry(lua::LuaState* s);
    int setCompoSpriteEntry(lua::LuaState* s);

    // Fonts and texts.
    int createBitmapFont(lua::LuaState* s);
    int createSystemFont(lua::LuaState* s);
    int createSystemFontWithStroke(lua::LuaState* s);
    int createTextGroupSet(lua::LuaState* s);
    void releaseFont(std::string name) { res.releaseFont(name); }
    void releaseTextGroupSet(std::string name) { res.releaseTextGroupSet(name); }
    void loadLocale(std::string set, std::string language) { res.loadLocale(set, language); }
    void useLocale(std::string language) { res.useLocale(language); }
    void useFont(std::string name) { res.useFont(name); }
    lua::LuaTable getAvailableSystemFonts();
    int drawString(lua::LuaState* s);
    std::string getString(std::string set, std::string key) { return res.getString(set, key); }
    int getStringWidth(std::string text);
    int getFontMaxAscending() { return res.getFontMaxAscending(); }
    int getFontMaxDescending() { return res.getFontMaxDescending(); }
    int getFontLeading() { return res.getFontLeading(); }
    int getFontTracking() { return res.getFontTracking(); }
    int getFontHeight() { return res.getFontHeight(); }
    std::string getLocale() { return res.getLocale(); }

    // Sound.
    void createAudioOutput(int channels, int bits, int rate);
    void createAudioInput(int channels, int bits, int rate);
    int createAudio(lua::LuaState* s);
    void createCompositeAudio(std::string name, lua::LuaTable parts);
    int releaseAudio(lua::LuaState* s);
    int playAudio(lua::LuaState* s);
    int stopAudio(lua::LuaState* s);
    int pauseAudio(lua::LuaState* s);
    int resumeAudio(lua::LuaState* s);
    void stopAllAudio() { res.stopAllAudio(); }
    int isAudioPlaying(lua::LuaState* s);
    bool startAudioOutput() { return res.startAudioOutput(); }
    void stopAudioOutput() { res.stopAudioOutput(); }
    bool startAudioInput() { return res.startAudioInput(); }
    void stopAudioInput() { res.stopAudioInput(); }
    void setMasterVolume(float volume) { res.setMasterVolume(volume); }
    void setTrackVolume(float volume, int track) { res.setTrackVolume(track, volume); }
    float getTrackVolume(int track) { return res.getTrackVolume(track); }

    bool openURL(std::string url);

    LuaResources& object;
    Resources& res;
};

}  // namespace game

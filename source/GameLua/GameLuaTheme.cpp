// The level's theme: setTheme reads the colours and the positional layer lists
// of blockTable.themes[name]; the scrolling native advances the layers' scroll
// and frame animation. The drawing is in GameLuaThemeDrawing.cpp.
#include <GameLua/GameLua.h>

#include <cmath>

#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/IntTruncation.h>
#include <game/Resources.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

// The Lua type of table[index] (raw), LUA_TNIL when absent.
int typeAt(const lua::LuaTable& table, int index) {
    // The table and its entry are both left on the stack, which is why two slots are reserved;
    // popping them is left to the guard, after the return value has been read.
    lua::LuaState* state = table.getState();
    lua::LuaStackGuard guard(state);
    lua_State* L = state->getLuaState();
    lua_checkstack(L, 2);
    table.push();
    lua_rawgeti(L, -1, index);
    return lua_type(L, -1);
}

// Follows lua_isnumber, so a string that converts to a number, such as "1.5", counts as a number
// here, while typeAt would report it as a string.
bool isNumberAt(const lua::LuaTable& table, int index) {
    lua::LuaState* state = table.getState();
    lua::LuaStackGuard guard(state);
    lua_State* L = state->getLuaState();
    lua_checkstack(L, 2);
    table.push();
    lua_rawgeti(L, -1, index);
    return lua_isnumber(L, -1) != 0;
}

using gamelua::detail::truncatedInt;

void readColor(const lua::LuaTable& color, float out[3]) {
    out[0] = color.get<float>("r");
    out[1] = color.get<float>("g");
    out[2] = color.get<float>("b");
}

// An entry that is absent or not a number yields the fallback, so a list may leave a gap in the
// middle and still give later entries.
float numberOr(const lua::LuaTable& list, int index, float fallback) {
    return isNumberAt(list, index) ? list.get<float>(index) : fallback;
}

// Entries 3 to 8 of a layer list, the same for both kinds of layer.
void readPlacement(const lua::LuaTable& list, ThemeLayer& layer) {
    layer.parallax = numberOr(list, 3, 1.0f);
    layer.scale = numberOr(list, 4, 1.0f);
    layer.scrollSpeed = numberOr(list, 5, 0);
    // The type is tested first because false is a meaningful value: an absent entry means tiled,
    // an explicit false means drawn once.
    layer.tiled = typeAt(list, 6) == LUA_TBOOLEAN ? list.get<bool>(6) : true;
    layer.offsetX = numberOr(list, 7, 0);
    layer.offsetY = numberOr(list, 8, 0);
}

ThemeLayer backgroundLayer(const lua::LuaTable& list, game::Resources& resources) {
    ThemeLayer layer;
    layer.name = list.get<std::string>(1);
    // Entry 2 holds either one frame name or a table of names. Entries 9 and 10, the frame count
    // and duration, are read in the table case and have no fallback there.
    if (typeAt(list, 2) != LUA_TTABLE) {
        layer.frameNames.push_back(list.get<std::string>(2));
        layer.frameCount = 1;
        layer.frameDuration = 0;
    } else {
        layer.frameCount = truncatedInt(list.get<float>(9));
        layer.frameDuration = list.get<float>(10);
        const lua::LuaTable frames = list.get<lua::LuaTable>(2);
        // The names end at the first entry that is neither string nor number, so {"a", nil, "b"}
        // gives one frame.
        for (int i = 1;; ++i) {
            const int type = typeAt(frames, i);
            if (type != LUA_TSTRING && type != LUA_TNUMBER) break;
            layer.frameNames.push_back(frames.get<std::string>(i));
        }
    }
    // Height and pivot y of a background layer are first read at a frame change.
    const std::string& first = layer.currentFrameName();
    layer.width = static_cast<int16_t>(resources.getSpriteWidth(first));
    layer.pivotX = static_cast<int16_t>(resources.getSpritePivotX(first));
    readPlacement(list, layer);
    return layer;
}

ThemeLayer foregroundLayer(const lua::LuaTable& list, game::Resources& resources) {
    ThemeLayer layer;
    layer.name = list.get<std::string>(1);
    layer.frameNames.push_back(list.get<std::string>(2));
    // The metrics come from the sprite of the current frame, so the frame name has to be in the
    // list before this call.
    layer.readMetrics(resources);
    readPlacement(list, layer);
    layer.screenAnchored = typeAt(list, 11) == LUA_TBOOLEAN ? list.get<bool>(11) : false;
    return layer;
}

}  // namespace

void GameLua::setTheme(const std::string& themeName) {
    const lua::LuaTable themes = blockTable.get<lua::LuaTable>("themes");
    const lua::LuaTable theme = themes.get<lua::LuaTable>(themeName);
    readColor(theme.get<lua::LuaTable>("skyColor"), skyColor);
    readColor(theme.get<lua::LuaTable>("groundColor"), groundColor);
    theme.get<lua::LuaTable>("staticColor");
    // Both lists are emptied before they are filled, so a second setTheme replaces the layers of
    // the first instead of adding to them.
    backgroundLayers.clear();
    foregroundLayers.clear();
    const lua::LuaTable bgLayers = theme.get<lua::LuaTable>("bgLayers");
    // The first entry that is not a table ends the list, so a hole hides the layers after it. The
    // order of the Lua list becomes the drawing order.
    for (int i = 1; typeAt(bgLayers, i) == LUA_TTABLE; ++i)
        backgroundLayers.push_back(backgroundLayer(bgLayers.get<lua::LuaTable>(i), *resources));
    const lua::LuaTable fgLayers = theme.get<lua::LuaTable>("fgLayers");
    for (int i = 1; typeAt(fgLayers, i) == LUA_TTABLE; ++i)
        foregroundLayers.push_back(foregroundLayer(fgLayers.get<lua::LuaTable>(i), *resources));
}

void GameLua::updateBackgroundAndForegroundScrollingNative(float dt, bool force) {
    // A NaN or infinite step would stay in the offsets and timers for good.
    if (!std::isfinite(dt)) return;
    // While editing, the physics switch is ignored: with editing and physicsEnabled both true and
    // force false, the layers stand still.
    const bool advance = editing ? force : (physicsEnabled || force);
    for (ThemeLayer& layer : backgroundLayers) {
        if (advance) layer.scroll(dt);
        // Frame animation of the background goes on while scrolling is paused; the foreground
        // layers are not animated here.
        layer.animate(dt, *resources);
    }
    if (!advance) return;
    for (ThemeLayer& layer : foregroundLayers) layer.scroll(dt);
}

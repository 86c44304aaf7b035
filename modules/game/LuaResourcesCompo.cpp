// "res": the composite-sprite adapters (bounds, parts as tables, part changes).
#include <game/CompoSprite.h>
#include <game/detail/LuaResourcesMethods.h>
#include <lang/Log.h>
#include <lua/LuaStackGuard.h>

namespace game {

using Methods = LuaResources::Methods;

namespace {

// Callers pass their own name for the log, since __func__ here would name this helper. They treat
// null as "return no results", so the script sees nil.
CompoSprite* findCompo(Resources& res, const std::string& name, const char* function, const char* use) {
    CompoSprite* compo = res.getCompoSprite(name);
    if (!compo)
        lang::log::log("", __FILE__, function, __LINE__, lang::log::ERROR, "Could not find composprite (for %s): %s",
                       use, name.c_str());
    return compo;
}

// The part argument 2 selects: a 0-based position inside the parts or a part name;
// null for anything else.
CompoSprite::Entry* partAt(lua::LuaState* s, CompoSprite& compo) {
    // The actual type decides, so the string "2" is a part name and not a position.
    if (s->getType(2) == LUA_TNUMBER) {
        const int position = s->toInt(2);
        // With three parts, 0 to 2 are valid and 3 gives null. These positions are one less than
        // the keys of the getCompoSpriteData table.
        if (position < 0 || static_cast<size_t>(position) >= compo.getEntryCount()) return nullptr;
        return compo.getEntry(static_cast<size_t>(position));
    }
    if (s->getType(2) == LUA_TSTRING) return compo.getSpriteEntry(s->toString(2));
    return nullptr;
}

void setField(lua_State* L, const char* key, float value) {
    // The pushed value moves the table to -2; setting the field pops the value, leaving the table
    // on top for the next call.
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void setField(lua_State* L, const char* key, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, key);
}

}  // namespace

int Methods::getCompoSpriteBounds(lua::LuaState* s) {
    const std::string name = s->toString(s->getTop() == 1 ? 1 : 2);
    CompoSprite* compo = findCompo(res, name, "getCompoSpriteBounds", "get");
    if (!compo) return 0;
    // Recomputed before reading, because setCompoSpriteEntry writes positions and scales straight
    // into the parts.
    compo->updateBounds();
    // Edges relative to the pivot, as left, top, right, bottom: a width of 40 with its pivot at 10
    // gives -10 and 30. getSpriteBounds returns width and height instead.
    s->pushInt(-compo->getPivotX());
    s->pushInt(-compo->getPivotY());
    s->pushInt(compo->getWidth() - compo->getPivotX());
    s->pushInt(compo->getHeight() - compo->getPivotY());
    return 4;
}

int Methods::getCompoSpriteData(lua::LuaState* s) {
    CompoSprite* compo = findCompo(res, s->toString(1), "getCompoSpriteData", "get");
    if (!compo) return 0;
    lua_State* L = s->getLuaState();
    lua_checkstack(L, 4);
    lua_createtable(L, static_cast<int>(compo->getEntryCount()), 0);
    for (size_t i = 0; i < compo->getEntryCount(); ++i) {
        const CompoSprite::Entry* part = compo->getEntry(i);
        // Each part becomes an array of name, x and y.
        lua_createtable(L, 3, 0);
        lua_pushlstring(L, part->name.data(), part->name.size());
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, part->x);
        lua_rawseti(L, -2, 2);
        lua_pushnumber(L, part->y);
        lua_rawseti(L, -2, 3);
        // Pops the finished part into the outer table; part 0 goes to key 1.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

int Methods::getCompoSpriteEntry(lua::LuaState* s) {
    CompoSprite* compo = findCompo(res, s->toString(1), "getCompoSpriteEntry", "get");
    if (!compo) return 0;
    const CompoSprite::Entry* part = partAt(s, *compo);
    // An unknown part returns nothing and, unlike an unknown composite, is not logged.
    if (!part) return 0;
    lua_State* L = s->getLuaState();
    lua_checkstack(L, 3);
    lua_createtable(L, 0, 9);
    lua_pushlstring(L, part->name.data(), part->name.size());
    lua_setfield(L, -2, "name");
    setField(L, "x", part->x);
    setField(L, "y", part->y);
    setField(L, "scaleX", part->scaleX);
    setField(L, "scaleY", part->scaleY);
    // A flip is stored as a sign, negative meaning flipped, and is shown to scripts as a boolean.
    setField(L, "flipX", part->flipX < 0.f);
    setField(L, "flipY", part->flipY < 0.f);
    setField(L, "angle", part->angle);
    setField(L, "visible", part->visible);
    return 1;
}

int Methods::setCompoSpriteEntry(lua::LuaState* s) {
    CompoSprite* compo = findCompo(res, s->toString(1), "setCompoSpriteEntry", "set");
    if (!compo) return 0;
    CompoSprite::Entry* part = partAt(s, *compo);
    if (!part) return 0;
    s->checkType(3, LUA_TTABLE);
    // Keeps the part alive across renameEntry, since its fields are still written through pointers
    // afterwards.
    const lang::Ptr<CompoSprite::Entry> keep = part;
    lua_State* L = s->getLuaState();
    lua::LuaStackGuard guard(L);
    lua_checkstack(L, 2);
    lua_getfield(L, 3, "name");
    // Tests the exact type, as lua_isstring would also accept a number.
    if (lua_type(L, -1) == LUA_TSTRING) {
        const std::string newName = lua_tostring(L, -1);
        if (newName != part->name) {
            // The sprite is named by the text before '#', so "hero#2" uses the sprite "hero".
            // Without '#', find gives npos and substr takes the whole name. The lookup can yield
            // null, which is passed on.
            const std::string spriteName = newName.substr(0, newName.find('#'));
            compo->renameEntry(part, newName, res.getSprite(spriteName));
        }
    }
    lua_pop(L, 1);
    struct NumberField {
        const char* key;
        float* target;
    } numbers[] = {{"x", &part->x}, {"y", &part->y}, {"scaleX", &part->scaleX}, {"scaleY", &part->scaleY},
                   {"angle", &part->angle}};
    // Absent fields read as nil and leave the part unchanged, so a script may pass just what it
    // wants to alter. A numeric string such as "12" is accepted too.
    for (const NumberField& f : numbers) {
        lua_getfield(L, 3, f.key);
        if (lua_isnumber(L, -1)) *f.target = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    struct FlagField {
        const char* key;
        float* target;
    } flips[] = {{"flipX", &part->flipX}, {"flipY", &part->flipY}};
    for (const FlagField& f : flips) {
        lua_getfield(L, 3, f.key);
        // Writes the same signs getCompoSpriteEntry reads back: true gives -1, false gives 1.
        if (lua_isboolean(L, -1)) *f.target = lua_toboolean(L, -1) ? -1.f : 1.f;
        lua_pop(L, 1);
    }
    lua_getfield(L, 3, "visible");
    if (lua_isboolean(L, -1)) part->visible = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return 0;
}

}  // namespace game

// loadDATFileToTable: the sprite and composite sizes of a data file as a Lua
// table of {width, height, pivotX, pivotY} by name, stored in a field of the game
// object. Failures are silent: the field then keeps its value.
#include <GameLua/GameLua.h>

#include <GameLua/GameApp.h>
#include <GameLua/detail/DatFileReader.h>
#include <GameLua/detail/ScriptPaths.h>
#include <io/BundleInputStream.h>
#include <lang/Throwable.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>

namespace {

// Fills the table at resultIndex of L through the raw API (one table of four
// numbers per entry) and reads part metrics from the game's "blockmetadata".
class TableSink : public gamelua::detail::DatFileSink {
public:
    TableSink(GameLua& game, lua_State* L, int resultIndex) : game_(game), L_(L), result_(resultIndex) {}

    void entry(const std::string& name, float width, float height, float pivotX, float pivotY) override {
        lua_checkstack(L_, 4);
        lua_pushlstring(L_, name.data(), name.size());
        lua_createtable(L_, 0, 4);
        setNumber("width", width);
        setNumber("height", height);
        setNumber("pivotX", pivotX);
        setNumber("pivotY", pivotY);
        lua_rawset(L_, result_);
    }

    Metrics metrics(const std::string& sprite) override {
        // Both strict reads: a missing metadata table or sprite entry aborts the file.
        const lua::LuaTable m = game_.get<lua::LuaTable>("blockmetadata").get<lua::LuaTable>(sprite);
        Metrics out;
        out.width = m.get<float>("width");
        out.height = m.get<float>("height");
        out.pivotX = m.get<float>("pivotX");
        out.pivotY = m.get<float>("pivotY");
        return out;
    }

private:
    void setNumber(const char* key, float value) {
        lua_pushstring(L_, key);
        lua_pushnumber(L_, value);
        lua_rawset(L_, -3);
    }

    GameLua& game_;
    lua_State* L_;
    int result_;
};

}  // namespace

void GameLua::loadDATFileToTable(const std::string& fileName, const std::string& key) {
    lua::LuaState* state = getState();
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(L);
    try {
        lang::Ptr<io::InputStream> file(new io::BundleInputStream(gamelua::detail::resourceFileOf(*app, fileName)));
        lua_checkstack(L, 2);
        lua_newtable(L);
        TableSink sink(*this, L, lua_gettop(L));
        gamelua::detail::readDatFile(file.ptr(), sink);
        const lua::LuaTable result(state, -1);
        set(key, result);
    } catch (const lang::Throwable&) {
        // A missing, truncated or malformed file, or missing metadata: the field stays as it was.
    }
}

// An array table filled straight from registry references: its entries, and
// strings that only such tables hold while the collector runs incrementally.
#include "LuaTestSupport.h"

#include <string>
#include <vector>

#include <lauxlib.h>

#include <lua/detail/RegistryArray.h>

namespace lua {
namespace test {
namespace {

class RegistryArrayTest : public LuaTest {
protected:
    // Pushes the array of refs, stores it as global name, and returns its
    // entries as tostring shows them ("nil" for a nil).
    std::vector<std::string> arrayOf(const std::vector<int>& refs, const char* name = "made") {
        detail::pushRegistryArray(L, refs.data(), static_cast<int>(refs.size()));
        lua_setglobal(L, name);
        run(std::string("n = #") + name + " out = {} for i = 1, " + std::to_string(refs.size()) +
            " do out[i] = tostring(" + name + "[i]) end");
        std::vector<std::string> out;
        LuaTable t = state->getGlobals()->get<LuaTable>("out");
        for (size_t i = 1; i <= refs.size(); ++i) out.push_back(t.get<std::string>(static_cast<int>(i)));
        return out;
    }

    int refString(const std::string& s) {
        lua_pushlstring(L, s.data(), s.size());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

TEST_F(RegistryArrayTest, EntriesAreTheReferencedValuesInOrder) {
    const int a = refString("alpha"), b = refString("beta");
    lua_pushnumber(L, 7);
    const int seven = luaL_ref(L, LUA_REGISTRYINDEX);
    const int freed = refString("gone");
    luaL_unref(L, LUA_REGISTRYINDEX, freed);
    struct Case {
        std::vector<int> refs;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{a}, {"alpha"}},
        {{b, a, b, seven}, {"beta", "alpha", "beta", "7"}},
        {{a, LUA_REFNIL, b}, {"alpha", "nil", "beta"}},
    };
    for (const Case& c : cases) EXPECT_EQ(arrayOf(c.refs), c.expected);
    // A freed slot holds the free list's next index or nothing: never a string.
    EXPECT_NE(arrayOf({freed})[0], "gone");
    for (int ref : {a, b, seven}) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// More entries than a stack may hold, with references in the registry's hash
// part as well (slots far beyond its array part).
TEST_F(RegistryArrayTest, LargeArraysAndReferencesOutsideTheArrayPart) {
    std::vector<int> refs;
    for (int i = 0; i < 10000; ++i) refs.push_back(refString("s" + std::to_string(i)));
    lua_pushstring(L, "far");
    lua_rawseti(L, LUA_REGISTRYINDEX, 1 << 20);
    refs.push_back(1 << 20);
    const std::vector<std::string> got = arrayOf(refs);
    ASSERT_EQ(got.size(), refs.size());
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(got[i], "s" + std::to_string(i));
    EXPECT_EQ(got.back(), "far");
    EXPECT_EQ(state->getGlobals()->get<int>("n"), 10001);
    lua_pushnil(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, 1 << 20);
    for (int i = 0; i < 10000; ++i) luaL_unref(L, LUA_REGISTRYINDEX, refs[i]);
}

// Arrays made at every point of an incremental collection, whose strings then
// lose their registry slots: each string stays alive through its arrays alone
// (a missing write barrier would let the collector free it under them).
TEST_F(RegistryArrayTest, StringsHeldOnlyByArraysSurviveCollection) {
    lua_gc(L, LUA_GCSETSTEPMUL, 1000);
    run("kept = {}");
    for (int round = 0; round < 200; ++round) {
        std::vector<int> refs;
        for (int i = 0; i < 20; ++i) refs.push_back(refString("r" + std::to_string(round) + "_" + std::to_string(i)));
        lua_gc(L, LUA_GCSTEP, 1);
        lua_getglobal(L, "kept");
        detail::pushRegistryArray(L, refs.data(), static_cast<int>(refs.size()));
        lua_rawseti(L, -2, round + 1);
        lua_pop(L, 1);
        for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    run("bad = 0 for r = 1, 200 do for i = 1, 20 do\n"
        "  if kept[r][i] ~= 'r' .. (r - 1) .. '_' .. (i - 1) then bad = bad + 1 end\n"
        "end end");
    EXPECT_EQ(state->getGlobals()->get<int>("bad"), 0);
}

}  // namespace
}  // namespace test
}  // namespace lua

// Writes and reads of string keys straight into tables' hash parts: the same
// results as lua_rawset and lua_rawget, keys added to a table that grows and
// is collected afterwards, and cache hints that leave everything as it was.
#include "LuaTestSupport.h"

#include <lua/detail/RawFields.h>
#include <lua/detail/TablePrefetch.h>

namespace lua {
namespace test {
namespace {

class RawFieldsTest : public LuaTest {
protected:
    // Pushes the keys and returns the index of the first.
    int pushKeys(std::initializer_list<const char*> names) {
        const int first = lua_gettop(L) + 1;
        for (const char* name : names) lua_pushstring(L, name);
        return first;
    }
};

TEST_F(RawFieldsTest, WritesAndReadsAsTheRawAccessesDo) {
    run("t = setmetatable({x = 1, flag = true, other = 'text'}, {__newindex = function() error('not raw') end,"
        " __index = function() return true end})");
    const int first = pushKeys({"x", "y", "flag", "other", "missing"});
    pushGlobal("t");
    const void* t = detail::TablePrefetch::handle(L, -1);
    const detail::RawFields fields(L, first, 5);
    const detail::TablePrefetch hints(L, first, 5);
    detail::TablePrefetch::header(t);
    hints.slots(t);
    hints.chains(t);

    fields.setNumber(t, 0, 2.5f);   // an existing key
    fields.setNumber(t, 1, -3);     // a new key: no __newindex, as lua_rawset
    fields.setBoolean(t, 4, false);
    EXPECT_TRUE(fields.isTrue(t, 2));
    EXPECT_FALSE(fields.isTrue(t, 3)) << "a string is not a true boolean";
    EXPECT_FALSE(fields.isTrue(t, 4));
    fields.setBoolean(t, 4, true);
    EXPECT_TRUE(fields.isTrue(t, 4));
    lua_pop(L, 6);
    EXPECT_EQ(eval("rawget(t, 'x')"), "2.5");
    EXPECT_EQ(eval("rawget(t, 'y')"), "-3");
    EXPECT_EQ(eval("rawget(t, 'missing')"), "true");
    EXPECT_EQ(eval("rawget(t, 'other')"), "text");
}

// A metatable remembers which metamethods it lacks; a metamethod's name written
// into it is seen at the next use, as after rawset.
TEST_F(RawFieldsTest, AMetamethodWrittenIntoAMetatableTakesEffect) {
    // Three keys leave mt a free node, so the new key goes in without a rehash
    // (a rehash clears the marks by itself).
    run("mt = {a = 1, b = 2, c = 3}\n"
        "obj = setmetatable({}, mt)\n"
        "before = obj.missing");  // the miss marks mt as without __index
    const int first = pushKeys({"__index"});
    pushGlobal("mt");
    const detail::RawFields fields(L, first, 1);
    fields.setBoolean(detail::TablePrefetch::handle(L, -1), 0, true);
    lua_pop(L, 2);
    run("ok, err = pcall(function() return obj.missing end)");
    EXPECT_EQ(eval("tostring(ok)"), "false");
    EXPECT_THAT(eval("err"), ::testing::HasSubstr("attempt to index"));
}

TEST_F(RawFieldsTest, KeysAddedWhileTheTableGrowsSurviveCollections) {
    // Each new key may rehash the table; the keys live only on the stack and
    // in the table while the collector runs.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("k" + std::to_string(i));
    const int first = lua_gettop(L) + 1;
    for (const std::string& name : names) lua_pushstring(L, name.c_str());
    run("grown = {}");
    pushGlobal("grown");
    const void* t = detail::TablePrefetch::handle(L, -1);
    const detail::RawFields fields(L, first, static_cast<int>(names.size()));
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        fields.setNumber(t, i, static_cast<float>(i));
        lua_gc(L, LUA_GCSTEP, 0);
    }
    lua_pop(L, static_cast<int>(names.size()) + 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    run("sum, count = 0, 0 for k, v in pairs(grown) do count = count + 1 sum = sum + v"
        " assert(k == 'k' .. v) end");
    EXPECT_EQ(eval("count"), "12");
    EXPECT_EQ(eval("sum"), "66");
}

}  // namespace
}  // namespace test
}  // namespace lua

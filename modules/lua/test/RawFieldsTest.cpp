// Writes and reads of string keys straight into tables' hash parts: the same
// results as lua_rawset and lua_rawget, keys added to a table that grows and
// is collected afterwards, cache hints that leave everything as it was, and
// slot hints that stay right whatever the table went through since.
#include "LuaTestSupport.h"

#include <string>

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
    // Metatables of 1 to 8 keys: some leave a free node, so the new key goes in
    // without a rehash (a rehash clears the marks by itself), whatever sizes the
    // table code picks.
    for (int keys = 1; keys <= 8; ++keys) {
        SCOPED_TRACE(keys);
        run("mt = {} for i = 1, " + std::to_string(keys) + " do mt['k' .. i] = i end\n"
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

// A hint kept from an earlier write while a script changed the table: each
// write must land on its own key and leave every other key as it was. The
// script's changes rehash the table, move the key, remove it (and let the
// collector turn it into a dead key) or put other keys where it was.
TEST_F(RawFieldsTest, SlotHintsFollowEveryChangeOfTheTable) {
    struct Case {
        const char* change;
    };
    const Case cases[] = {
        {""},
        {"for i = 1, 200 do t['f' .. i] = i end"},
        {"t.x = nil collectgarbage()"},
        {"t.x = nil collectgarbage() for i = 1, 3 do t['g' .. i] = -i end"},
        {"t.x, t.y = nil, nil collectgarbage() for i = 1, 40 do t['h' .. i] = i end"
         " for i = 1, 40 do t['h' .. i] = nil end collectgarbage() t.z = 'kept'"},
        {"for k in pairs(t) do t[k] = nil end collectgarbage() for i = 1, 9 do t['k' .. i] = i end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        run("t = {x = 0, y = 0, a = 'a', b = 'b'}");
        const int first = pushKeys({"x", "y"});
        pushGlobal("t");
        const void* t = detail::TablePrefetch::handle(L, -1);
        const detail::RawFields fields(L, first, 2);
        detail::RawFields::SlotHint hints[2] = {detail::RawFields::NO_HINT, detail::RawFields::NO_HINT};
        fields.setNumber(t, 0, 1, hints[0]);
        fields.setBoolean(t, 1, true, hints[1]);
        EXPECT_NE(hints[0], detail::RawFields::NO_HINT) << "the key's node is remembered";
        EXPECT_NE(hints[0], hints[1]);
        run(c.change);
        run("before = {} for k, v in pairs(t) do if k ~= 'x' and k ~= 'y' then before[k] = v end end");
        fields.setNumber(t, 0, 2.5f, hints[0]);
        fields.setBoolean(t, 1, false, hints[1]);
        fields.setNumber(t, 0, 3.5f, hints[0]);  // through the hint the write before left
        lua_pop(L, 3);
        EXPECT_EQ(eval("rawget(t, 'x')"), "3.5");
        EXPECT_EQ(eval("rawget(t, 'y')"), "false");
        run("seen, changed, missing = 0, 0, 0\n"
            "for k, v in pairs(t) do\n"
            "  if k == 'x' or k == 'y' then seen = seen + 1 elseif before[k] ~= v then changed = changed + 1 end\n"
            "end\n"
            "for k, v in pairs(before) do if t[k] ~= v then missing = missing + 1 end end");
        EXPECT_EQ(eval("seen"), "2") << "each key once";
        EXPECT_EQ(eval("changed"), "0") << "no other key written";
        EXPECT_EQ(eval("missing"), "0") << "no other key lost";
    }
}

// Any value may come in as a hint: one outside the hash part, one at a node
// of another key, one on a table without a hash part.
TEST_F(RawFieldsTest, AnyHintIsSafe) {
    const detail::RawFields::SlotHint given[] = {0, 1, 3, 4, 1000, detail::RawFields::NO_HINT - 1,
                                                 detail::RawFields::NO_HINT};
    for (const detail::RawFields::SlotHint hint : given) {
        SCOPED_TRACE(hint);
        for (const char* made : {"t = {}", "t = {a = 1, b = 2, c = 3, d = 4}", "t = {1, 2, 3}"}) {
            SCOPED_TRACE(made);
            run(made);
            run("before, keys = {}, 0 for k, v in pairs(t) do before[k] = v keys = keys + 1 end");
            const int first = pushKeys({"x"});
            pushGlobal("t");
            const detail::RawFields fields(L, first, 1);
            detail::RawFields::SlotHint h = hint;
            fields.setNumber(detail::TablePrefetch::handle(L, -1), 0, 7, h);
            lua_pop(L, 2);
            EXPECT_EQ(eval("rawget(t, 'x')"), "7");
            run("changed = 0 for k, v in pairs(before) do if t[k] ~= v then changed = changed + 1 end end"
                " count = 0 for k in pairs(t) do count = count + 1 end");
            EXPECT_EQ(eval("changed"), "0");
            EXPECT_EQ(eval("count - keys"), "1") << "x added, nothing else";
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace lua

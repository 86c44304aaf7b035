// Table references: typed access, sharing of registry slots, calls, the
// visitor walk and serialisation that loads back to an equal table.
#include "LuaTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <lauxlib.h>

#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaTableVisitor.h>

namespace lua {
namespace test {
namespace {

class LuaTableTest : public LuaTest {
protected:
    // With inner false the text is a chunk of assignments that can be executed. With inner true it
    // is the body that stands between the braces of a nested constructor, where the entries end in
    // commas.
    std::string serialize(const LuaTable& table, bool inner = false) {
        io::ByteArrayOutputStream out;
        table.serialize(&out, 0, inner);
        return text(out);
    }

    // Serialises t, loads the text into a fresh table and compares both deeply.
    void expectRoundTrip(const std::string& constructor) {
        run("original = " + constructor);
        // The top level writes only identifier keys, so a list or a table with other keys would
        // lose entries there. Placing it under "value" makes it a nested constructor, which can
        // hold them.
        LuaTable holder(state.get());
        pushGlobal("original");
        holder.set("value", state->toTable(-1));
        state->pop(1);
        const std::string source = serialize(holder);
        LuaTable loaded(state.get());
        io::ByteArrayInputStream in(source.data(), source.size());
        // The chunk runs with loaded as its environment, so the written assignment to value
        // becomes a field of loaded and not a global.
        loaded.execute(&in);
        state->getGlobals()->set("loaded", loaded);
        // The first loop finds keys that are missing or different in b, the second finds keys that
        // only b has. A NaN would never compare equal to itself here, so values of that kind are
        // tested with a different comparison further below.
        run("function same(a, b)\n"
            "  if type(a) ~= type(b) then return false end\n"
            "  if type(a) ~= 'table' then return a == b end\n"
            "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
            "  for k in pairs(b) do if a[k] == nil then return false end end\n"
            "  return true\n"
            "end\n"
            "equal = same(original, loaded.value)");
        EXPECT_TRUE(state->getGlobals()->get<bool>("equal")) << constructor << "\nserialised as\n" << source;
    }
};

TEST_F(LuaTableTest, TypedGetAndSet) {
    LuaTable t(state.get());
    t.set("f", 1.5f);
    t.set("b", true);
    t.set("s", std::string("text"));
    // Stored as a string and read back further down as the number 12, which shows that the
    // conversion happens on reading.
    t.set("n", "12");
    t.set("i", 7);
    t.set(1, "first");
    t.set(2, 2.5f);
    EXPECT_EQ(t.get<float>("f"), 1.5f);
    EXPECT_TRUE(t.get<bool>("b"));
    EXPECT_EQ(t.get<std::string>("s"), "text");
    EXPECT_EQ(t.get<float>("n"), 12.0f) << "a numeric string reads as its number";
    EXPECT_EQ(t.get<std::string>("i"), "7") << "numbers read as the core writes them";
    EXPECT_EQ(t.get<float>("missing"), 0.0f);
    EXPECT_FALSE(t.get<bool>("missing"));
    EXPECT_EQ(t.get<std::string>("missing"), "");
    EXPECT_EQ(t.get<std::string>(1), "first");
    EXPECT_EQ(t.get<std::string>(3), "");
    EXPECT_EQ(t.get<float>(2), 2.5f);
    // Counts every entry and not only the array part: f, b, s, n, i, 1 and 2 make seven.
    EXPECT_EQ(t.size(), 7);
    EXPECT_FALSE(t.isNil("s"));
    t.setNil("s");
    EXPECT_TRUE(t.isNil("s"));
    t.set("f", LuaTable());
    EXPECT_TRUE(t.isNil("f")) << "an empty reference stores nil";
    t.set(1, nullptr);
    // s, f and 1 have been set to nil, which removes them, so b, n, i and 2 remain.
    EXPECT_EQ(t.size(), 4);

    LuaTable nested(state.get());
    nested.set("deep", 3);
    t.set("nested", nested);
    state->getGlobals()->set("t", t);
    run("deep = t.nested.deep");
    EXPECT_EQ(state->getGlobals()->get<int>("deep"), 3);
}

TEST_F(LuaTableTest, ReadsAreRaw) {
    // Both metamethods are traps: a read through __index would give 5, and a write through
    // __newindex would raise an error. A raw read gives the default 0, and a raw write just stores
    // the value.
    run("t = setmetatable({}, {__index = function() return 5 end, __newindex = function() error('no') end})");
    pushGlobal("t");
    LuaTable t = state->toTable(-1);
    state->pop(1);
    EXPECT_EQ(t.get<float>("x"), 0.0f);
    t.set("x", 2);
    EXPECT_EQ(t.get<float>("x"), 2.0f);
}

TEST_F(LuaTableTest, CopiesShareOneRegistrySlot) {
    // Created outside the block so that it survives first, the reference it is assigned from.
    auto copy = std::make_unique<LuaTable>();
    {
        LuaTable first(state.get());
        first.set("x", 1);
        *copy = first;
        EXPECT_EQ(copy->getRef(), first.getRef());
    }
    EXPECT_EQ(copy->get<int>("x"), 1) << "the copy outlives the first";
    const int ref = copy->getRef();
    // The move hands over the slot without taking a new one, so the number stays the same and the
    // source no longer refers to anything.
    LuaTable moved(std::move(*copy));
    EXPECT_TRUE(copy->isEmpty());
    EXPECT_EQ(moved.getRef(), ref);
    // copy is already empty, so moved is the last holder of the slot, and assigning an empty
    // reference to it releases the slot.
    moved = LuaTable();
    // The freed slot is the first one the next reference gets.
    LuaTable next(state.get());
    EXPECT_EQ(next.getRef(), ref);
}

TEST_F(LuaTableTest, CallsStoredFunctions) {
    // A missing argument is logged as '-', so the three calls add "--", "x-" and "yz" and the log
    // reads "--x-yz".
    run("obj = { log = '' }\n"
        "function obj.add(a, b) obj.log = obj.log .. (a or '-') .. (b or '-') end");
    pushGlobal("obj");
    LuaTable obj = state->toTable(-1);
    state->pop(1);
    obj.call("add");
    obj.call("add", "x");
    obj.call("add", "y", "z");
    EXPECT_EQ(obj.get<std::string>("log"), "--x-yz");
    EXPECT_THROW(obj.call("missing"), LuaException);
}

TEST_F(LuaTableTest, EmptyReferenceThrows) {
    LuaTable empty;
    // A default-constructed reference belongs to no state, so there is nothing to read from. It
    // has to report this rather than return the default that a missing key would give.
    EXPECT_THROW(empty.get<float>("x"), LuaException);
    EXPECT_THROW(empty.set("x", 1), LuaException);
}

// Records the walk as text.
class Recorder : public LuaTableVisitor {
public:
    void visitString(const char* key, const char* value) override { add(key, std::string("'") + value + "'"); }
    void visitNumber(const char* key, double value) override { add(key, num(value)); }
    void visitBoolean(const char* key, bool value) override { add(key, value ? "true" : "false"); }
    void visitNil(const char* key) override { add(key, "nil"); }
    void visitString(int index, const char* value) override { add(index, std::string("'") + value + "'"); }
    void visitNumber(int index, double value) override { add(index, num(value)); }
    void visitBoolean(int index, bool value) override { add(index, value ? "true" : "false"); }
    void visitNil(int index) override { add(index, "nil"); }
    // The key may be null, as it is for values whose number key has no usable index. Building a
    // std::string from null is undefined, hence the replacement text, which add() uses as well.
    void beginTable(const char* key) override { events.push_back(std::string("begin ") + (key ? key : "(null)")); }
    void endTable() override { events.push_back("end"); }
    void beginVisit() override { events.push_back("visit"); }
    void endVisit() override { events.push_back("done"); }

    std::vector<std::string> events;

private:
    static std::string num(double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
    void add(const char* key, const std::string& v) { events.push_back(std::string(key ? key : "(null)") + "=" + v); }
    void add(int index, const std::string& v) { events.push_back("[" + std::to_string(index) + "]=" + v); }
};

TEST_F(LuaTableTest, AcceptWalksValuesAndSkipsOthers) {
    // Mixes keys and values the walk treats differently. The number key 3.7 is reported as index 3
    // and -2.5 with a null key, while _G, the function and the coroutine produce no event at all.
    run("t = { name = 'n', flag = true, [-2.5] = 'neg', [3.7] = 'three', _G = _G,"
        "      f = print, co = coroutine.create(print), sub = { 9 } }");
    pushGlobal("t");
    LuaTable t = state->toTable(-1);
    state->pop(1);
    Recorder recorder;
    t.accept(&recorder);
    // Fatal on failure, because front(), back() and the range that leaves out the first and last
    // event need at least two elements.
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events.front(), "visit");
    EXPECT_EQ(recorder.events.back(), "done");
    // Pair order is the core's: compare sorted (the nested table is checked below).
    std::vector<std::string> events(recorder.events.begin() + 1, recorder.events.end() - 1);
    std::vector<std::string> expected = {"(null)='neg'", "[1]=9",     "[3]='three'", "begin sub",
                                         "end",          "flag=true", "name='n'"};
    std::sort(events.begin(), events.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(events, expected);

    // With a single key at each level the pair order cannot vary, so here the sequence itself is
    // checked: the nested entries lie between begin and end.
    Recorder inOrder;
    LuaTable only(state.get());
    LuaTable sub(state.get());
    sub.set(1, 9);
    only.set("sub", sub);
    only.accept(&inOrder);
    EXPECT_EQ(inOrder.events, (std::vector<std::string>{"visit", "begin sub", "[1]=9", "end", "done"}));

    // A boolean key fits neither the string nor the integer form of the visitor's methods, so the
    // walk is expected to throw instead of skipping the entry.
    run("b = { [true] = 1 }");
    pushGlobal("b");
    LuaTable withBooleanKey = state->toTable(-1);
    state->pop(1);
    Recorder r;
    EXPECT_THROW(withBooleanKey.accept(&r), LuaException);
}

TEST_F(LuaTableTest, SerializeInnerBodies) {
    // The constructors are Lua source inside C++ literals, so each backslash is doubled. '\\7'
    // reaches Lua as \7, the bell, and is written as \a. A zero byte is written as \0 before a
    // letter but as \000 before a digit: followed by 1, the short form \01 would be read as the
    // single byte 1.
    struct Case {
        const char* constructor;
        const char* body;
    } cases[] = {
        {"{1, 2, 3}", "1,2,3,\n"},
        {"{x = 1}", "x = 1,\n"},
        {"{['a b'] = 1}", "[\"a b\"] = 1,\n"},
        {"{['end'] = 1}", "[\"end\"] = 1,\n"},
        {"{[''] = 1}", "[\"\"] = 1,\n"},
        {"{[2.5] = true}", "[2.5] = true,\n"},
        {"{}", "\n"},
        {"{{1}}", "{\n    1,\n},\n"},
        {"{s = '\\n\\2005'}", "s = \"\\n\\2005\",\n"},
        {"{s = '\\7'}", "s = \"\\a\",\n"},
        {"{s = 'q\"\\'\\\\'}", "s = \"q\\\"\\'\\\\\",\n"},
        {"{s = 'a\\0b'}", "s = \"a\\0b\",\n"},
        {"{s = '\\0001'}", "s = \"\\0001\",\n"},
        {"{x = 0.1}", "x = 0.1,\n"},
        {"{x = 1234567}", "x = 1234567,\n"},
        {"{x = 16777215}", "x = 16777215,\n"},
        {"{x = 1/3}", "x = 0.33333334,\n"},
        {"{x = 0/0}", "x = 0/0,\n"},
        {"{x = -1 * (1/(1/0))}", "x = -\"0\",\n"},  // -0, computed when the chunk runs
        {"{x = 1/0, y = -1/0}", nullptr},  // the order of x and y is the core's
        {"{f = print}", "\n"},
        {"{this = 1}", ""},
        {"{1, this = 1}", "1,\n"},
        {"{['this\\0x'] = 1}", "[\"this\\0x\"] = 1,\n"},  // not the self link
    };
    for (const auto& c : cases) {
        run(std::string("t = ") + c.constructor);
        pushGlobal("t");
        LuaTable t = state->toTable(-1);
        state->pop(1);
        const std::string body = serialize(t, true);
        // A null body marks the one constructor with two keys whose order is not fixed, so both
        // orders are accepted.
        if (c.body)
            EXPECT_EQ(body, c.body) << c.constructor;
        else
            EXPECT_TRUE(body == "x = 1e999,\ny = -1e999,\n" || body == "y = -1e999,\nx = 1e999,\n") << body;
    }
}

TEST_F(LuaTableTest, SerializeTopLevelWritesIdentifierAssignments) {
    // Only name can stand on the left of an assignment and is wanted. 'end' is reserved, 'a b' and
    // the empty string are not names, 1 is a number, and _G and this are left out although they
    // are identifiers.
    run("t = { name = 'n', ['end'] = 1, ['a b'] = 2, [1] = 3, _G = _G, this = 4, [''] = 5 }");
    pushGlobal("t");
    LuaTable t = state->toTable(-1);
    state->pop(1);
    EXPECT_EQ(serialize(t), "name = \"n\"\n");
}

TEST_F(LuaTableTest, SerializedTablesLoadBackEqual) {
    // The last row wraps an empty table 77 times. With that table, the one holding deep and the
    // one under value, the text nests 79 constructors, one fewer than the 80 that still load in
    // the nesting test below. The -0 among the numbers is compared with ==, which ignores its
    // sign.
    const char* tables[] = {
        "{ a = 1, b = 'two', c = true, d = false }",
        "{ list = {1, 2, 3, {4, 5}}, nested = { deep = { deeper = { 'x' } } } }",
        "{ text = 'quote \" apostrophe \\' backslash \\\\ newline \\n tab \\t nul \\0 bell \\a del \\127 hi \\200 digits \\0011' }",
        "{ nums = { 0.1, 1234567, 16777216, -2.5e-7, 3.4e38, 1e-38, 0.333333343, -0 } }",
        "{ mixed = { 1, 2, [4] = 4, x = 'y', [2.5] = 'half', [true] = 'yes', ['not id'] = 1 } }",
        // Deep nesting of long arrays: the parser holds up to 50 pending array
        // values per open constructor in its 250 registers.
        "(function() local function make(d) local t = {} for i = 1, 49 do t[i] = i end\n"
        "  if d % 2 == 1 then t[50] = make(d - 1) elseif d > 0 then t.r = make(d - 1) end return t end\n"
        "  return { grid = make(12) } end)()",
        "(function() local t = {} for i = 1, 77 do t = { t, 1, 2, 3 } end return { deep = t } end)()",
    };
    for (const char* t : tables) expectRoundTrip(t);
}

TEST_F(LuaTableTest, SignedZerosAndInfinitiesReloadExactly) {
    // The parser keeps one constant for 0 and -0, so a -0 written as a number
    // would change the zeros (and the x/0 infinities) written after it. Array
    // runs fix the order in which the values are written. The values are made
    // at run time: a -0 in these constructors would meet the same folding.
    const char* tables[] = {
        "{ NZ, INF }", "{ NZ, NINF }", "{ 0, NZ }", "{ NZ, 0 }",
        "{ NZ, NAN, INF, NINF, 0, 3.4e38, -3.4e38 }",
        "{ { NZ }, { INF, 0 }, r = { NINF } }",
    };
    // exact() covers what == cannot tell. NaN is recognised by being unequal to itself, and the
    // sign of a zero by dividing: 1/0 is positive infinity and 1/-0 negative infinity, so 1/a ==
    // 1/b holds only for equal signs.
    run("Z = 0; NZ = -Z; INF = 1/Z; NINF = -INF; NAN = Z/Z\n"
        "function exact(a, b)\n"
        "  if type(a) == 'table' then\n"
        "    for k, v in pairs(a) do if not exact(v, b[k]) then return false end end\n"
        "    for k in pairs(b) do if a[k] == nil then return false end end\n"
        "    return true\n"
        "  end\n"
        "  if a ~= a then return b ~= b end\n"
        "  if a == 0 then return b == 0 and 1/a == 1/b end\n"
        "  return a == b\n"
        "end");
    for (const char* constructor : tables) {
        run(std::string("original = ") + constructor);
        // Held under a name for the same reason as in expectRoundTrip: array entries are not
        // written at the top level.
        LuaTable holder(state.get());
        pushGlobal("original");
        holder.set("value", state->toTable(-1));
        state->pop(1);
        const std::string source = serialize(holder);
        LuaTable loaded(state.get());
        io::ByteArrayInputStream in(source.data(), source.size());
        loaded.execute(&in);
        state->getGlobals()->set("loaded", loaded);
        EXPECT_EQ(eval("exact(original, loaded.value)"), "true") << constructor << "\nserialised as\n" << source;
    }
}

TEST_F(LuaTableTest, SerializeSkipsThisOfObjects) {
    LuaObject object(state.get());
    object.set("score", 10);
    LuaTable holder(state.get());
    // Stores the object as a field, so it is written as a nested table. The comma after "score =
    // 10" in the last check belongs to that form, since top-level assignments have none.
    holder.set("obj", &object);
    const std::string text = serialize(holder);
    EXPECT_EQ(text.find("this"), std::string::npos) << text;
    EXPECT_EQ(text.find("_G"), std::string::npos) << text;
    EXPECT_NE(text.find("score = 10,"), std::string::npos) << text;
}

TEST_F(LuaTableTest, SelfReferenceEndsInAnException) {
    run("t = {}; t.t = t");
    pushGlobal("t");
    LuaTable t = state->toTable(-1);
    state->pop(1);
    LuaTable holder(state.get());
    // The loop lies one level below the table being serialised, so following it never reaches an
    // end. The serialiser has to stop with a LuaException before the native stack runs out.
    holder.set("t", t);
    io::ByteArrayOutputStream out;
    EXPECT_THROW(holder.serialize(&out), LuaException);
    Recorder r;
    // The visitor walk follows the same loop by its own route, so it is checked separately from
    // serialize().
    EXPECT_THROW(t.accept(&r), LuaException);
}

TEST_F(LuaTableTest, NestingTheParserCannotReadIsRefused) {
    // root.t.t... with `levels` nested tables: one table constructor per level.
    auto chain = [&](int levels) {
        LuaTable root(state.get());
        // Copies the reference and not the table, so what is added through current becomes part of
        // root.
        LuaTable current = root;
        for (int i = 0; i < levels; ++i) {
            LuaTable next(state.get());
            current.set("t", next);
            // Steps one level down. The table stays alive when next goes out of scope, because its
            // parent now holds it under t.
            current = next;
        }
        current.set("leaf", 1);
        return root;
    };
    const std::string saved = serialize(chain(80));
    LuaTable loaded(state.get());
    io::ByteArrayInputStream in(saved.data(), saved.size());
    loaded.execute(&in);
    state->getGlobals()->set("loaded", loaded);
    // Walks back down the 80 levels to the leaf, which shows that the full depth was loaded and
    // not cut short.
    run("local t = loaded for i = 1, 80 do t = t.t end\nleaf = t.leaf");
    EXPECT_EQ(state->getGlobals()->get<int>("leaf"), 1);

    io::ByteArrayOutputStream out;
    EXPECT_THROW(chain(81).serialize(&out), LuaException) << "written, it could never be loaded";
}

TEST_F(LuaTableTest, FullStackThrowsInsteadOfWritingPastIt) {
    LuaTable t(state.get());
    t.set("x", 1);
    // Defined while the stack still has room, since running a chunk needs stack space of its own.
    run("function id(...) return ... end");
    LuaStackGuard guard(state.get());
    // Fill the stack up to the C API's limit, leaving room for a function only.
    while (lua_checkstack(L, 2)) lua_pushnil(L);
    // The loop pushes one value at a time while two more would fit, so it ends with a single free
    // place. An operation that needs two has to fail, and top is the height it must leave behind.
    const int top = state->getTop();
    struct Case {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"set", [&] { t.set("y", 2); }},
        {"get", [&] { t.get<float>("x"); }},
        {"size", [&] { t.size(); }},
        {"new table", [&] { LuaTable fresh(state.get()); }},
        {"reference", [&] { LuaTable copy(state.get(), 1); }},
        {"serialize", [&] {
             io::ByteArrayOutputStream out;
             t.serialize(&out);
         }},
        {"call", [&] {
             // This push takes the last free place, so the failure comes from call() itself. The
             // function also has to be gone afterwards for the height to match.
             pushGlobal("id");
             state->call(0, 0);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.operation(), LuaException) << c.what;
        // Checked after each case, as a value left behind would also shift the starting point of
        // the cases that follow.
        EXPECT_EQ(state->getTop(), top) << c.what;
    }
}

TEST_F(LuaTableTest, Identifiers) {
    // Reserved words count only when they match in full and in case, so "End" and "and1" are
    // identifiers while "end" is not. A letter outside ASCII is refused, as is the empty text. The
    // serialisation cases above show the effect: x = 1 for an identifier, ["end"] = 1 for the
    // rest.
    struct Case {
        const char* text;
        bool identifier;
    } cases[] = {{"a", true},   {"_", true},      {"A_9", true},   {"", false},    {"9a", false},
                 {"a b", false}, {"end", false},  {"while", false}, {"nil", false}, {"End", true},
                 {"ä", false},  {"and1", true}};
    for (const auto& c : cases) EXPECT_EQ(isIdentifier(c.text), c.identifier) << c.text;
}

}  // namespace
}  // namespace test
}  // namespace lua

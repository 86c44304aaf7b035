// Strict table and function reads of table fields, the raw field tests, and
// calls of stored functions with mixed argument lists.
#include "LuaTestSupport.h"

#include <lua/LuaFunction.h>

namespace lua {
namespace test {
namespace {

class LuaTableFieldTest : public LuaTest {
protected:
    // Builds one table with a field of every kind the tests ask for. 'numeric' is a string that
    // converts to a number, and the keys 2 and 3 serve the reads by integer index.
    void SetUp() override {
        LuaTest::SetUp();
        run("t = { sub = { x = 1 }, fn = function() end, num = 3, numeric = '12', str = 'text',"
            "      flag = false, [2] = { y = 2 }, [3] = 'three' }");
        pushGlobal("t");
        // The reference holds the table on its own, so the stack value can be popped at once and
        // the tests start with an empty stack.
        table = state->toTable(-1);
        state->pop(1);
    }
    void TearDown() override {
        // A member of the fixture is destroyed only after TearDown has finished. Dropping the
        // reference here releases it before the base class takes its own parts down.
        table = LuaTable();
        LuaTest::TearDown();
    }

    // Turns the outcome of a call into text that can be compared. The fixed answer "no exception"
    // makes a call that wrongly succeeds show up as a mismatch. Exception types other than
    // LuaException pass through and fail the test.
    template <class F>
    std::string errorOf(F&& f) {
        try {
            f();
        } catch (const LuaException& e) {
            return e.what();
        }
        return "no exception";
    }

    LuaTable table;
};

TEST_F(LuaTableFieldTest, TableAndFunctionReadsAcceptOnlyTheirType) {
    EXPECT_EQ(table.get<LuaTable>("sub").get<int>("x"), 1);
    EXPECT_EQ(table.get<LuaTable>(2).get<int>("y"), 2);
    EXPECT_FALSE(table.get<LuaFunction>("fn").isEmpty());

    struct Case {
        // std::function gives lambdas over different get<> types one common type, so they fit in
        // one table. Each discards its result, since only the message matters.
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {[&] { table.get<LuaTable>("missing"); }, "Tried to get a Lua table from index 'missing', but type was nil"},
        {[&] { table.get<LuaTable>("num"); }, "Tried to get a Lua table from index 'num', but type was number"},
        {[&] { table.get<LuaTable>("fn"); }, "Tried to get a Lua table from index 'fn', but type was function"},
        {[&] { table.get<LuaTable>(3); }, "Tried to get a Lua table from index '3', but type was string"},
        {[&] { table.get<LuaFunction>("sub"); }, "Tried to get a Lua function from index 'sub', but type was table"},
        {[&] { table.get<LuaFunction>("flag"); },
         "Tried to get a Lua function from index 'flag', but type was boolean"},
    };
    // The message names the key and the type found. An integer key appears in the same quotes as a
    // string, as in '3'.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.read), c.message);
}

// A path read gives what the chained reads give: the same table, or the
// exception of the first level that is no table, with the stack as it was.
TEST_F(LuaTableFieldTest, PathReadsAreChainedTableReads) {
    // The key with {0} looks like a format placeholder. It has to come back unchanged in the
    // message, which would fail if the key were itself treated as a format.
    run("t.sub.inner = { z = 3 } t.sub.leaf = 4 t['odd {0} key'] = 5");
    EXPECT_EQ(table.getTable({"sub", "inner"}).get<int>("z"), 3);
    EXPECT_EQ(table.getTable({"sub"}).get<int>("x"), 1);
    // An empty path takes no step and gives the table itself, so num is read directly from t.
    EXPECT_EQ(table.getTable({}).get<int>("num"), 3);

    struct Case {
        std::function<void()> chained;
        std::function<void()> path;
    };
    const Case cases[] = {
        {[&] { table.get<LuaTable>("missing").get<LuaTable>("inner"); },
         [&] { table.getTable({"missing", "inner"}); }},
        {[&] { table.get<LuaTable>("sub").get<LuaTable>("nothing"); }, [&] { table.getTable({"sub", "nothing"}); }},
        {[&] { table.get<LuaTable>("sub").get<LuaTable>("leaf"); }, [&] { table.getTable({"sub", "leaf", "x"}); }},
        {[&] { table.get<LuaTable>("sub").get<LuaTable>("inner").get<LuaTable>("z"); },
         [&] { table.getTable({"sub", "inner", "z"}); }},
        {[&] { table.get<LuaTable>("odd {0} key"); }, [&] { table.getTable({"odd {0} key"}); }},
    };
    for (const Case& c : cases) {
        const std::string expected = errorOf(c.chained);
        // If the chained read succeeded, a path read that also succeeded would match it and the
        // case would prove nothing.
        ASSERT_NE(expected, "no exception");
        EXPECT_EQ(errorOf(c.path), expected);
        // Neither form may leave an intermediate table on the stack, even when it stops halfway,
        // as {"sub", "leaf", "x"} does at leaf without looking at x.
        EXPECT_EQ(state->getTop(), 0);
    }
    // Checked against literal text as well, because the comparison above would accept two messages
    // that are wrong in the same way.
    EXPECT_EQ(errorOf([&] { table.getTable({"sub", "leaf"}); }),
              "Tried to get a Lua table from index 'leaf', but type was number");
    EXPECT_EQ(errorOf([&] { table.getTable({"odd {0} key"}); }),
              "Tried to get a Lua table from index 'odd {0} key', but type was number");
    // Raw, as the other reads.
    run("setmetatable(t.sub, { __index = function() return {} end })");
    // The metatable would supply a table for any absent key, so getting nil here shows that the
    // path read bypasses __index.
    EXPECT_EQ(errorOf([&] { table.getTable({"sub", "absent"}); }),
              "Tried to get a Lua table from index 'absent', but type was nil");
}

TEST_F(LuaTableFieldTest, FieldTestsLookAtTheRawValue) {
    struct Case {
        const char* key;
        // The expected answers follow Lua's conversions: a number also counts as a string, and a
        // string that reads as a number also counts as a number. So num and numeric both have the
        // first two flags set, while str has only the second.
        bool number, string, boolean, isTable, function;
    };
    const Case cases[] = {
        {"num", true, true, false, false, false},     {"numeric", true, true, false, false, false},
        {"str", false, true, false, false, false},    {"flag", false, false, true, false, false},
        {"sub", false, false, false, true, false},    {"fn", false, false, false, false, true},
        {"missing", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Adds the key to any failure in this pass of the loop, as the five checks do not name it.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(table.isNumber(c.key), c.number);
        EXPECT_EQ(table.isString(c.key), c.string);
        EXPECT_EQ(table.isBoolean(c.key), c.boolean);
        EXPECT_EQ(table.isTable(c.key), c.isTable);
        EXPECT_EQ(table.isFunction(c.key), c.function);
    }
    // The tests are raw: a metatable's __index answers nothing here.
    run("setmetatable(t, { __index = function() return {} end })");
    EXPECT_FALSE(table.isTable("absent"));
}

TEST_F(LuaTableFieldTest, CallPassesMixedArgumentsInOrder) {
    // Records each argument as type:value. select('#') counts nil arguments too, so a trailing nil
    // is not lost, and the extra parentheses cut the results of select(i, ...) down to the single
    // value at i.
    run("function t.record(...)\n"
        "  local parts = {}\n"
        "  for i = 1, select('#', ...) do parts[i] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end\n"
        "  t.seen = table.concat(parts, ',')\n"
        "end");
    LuaTable arg(state.get());
    arg.set("k", 5);
    // The last argument is an empty reference, which arrives as a real nil in its position and is
    // still counted. The std::string and the literal both arrive as Lua strings.
    table.call("record", std::string("a"), "b", 1.5f, 2, true, LuaTable());
    EXPECT_EQ(table.get<std::string>("seen"), "string:a,string:b,number:1.5,number:2,boolean:true,nil:nil");
    table.call("record", arg, 0.25);
    // The text of a table contains its address, which changes from run to run, so only the six
    // characters of the type name and colon are compared.
    EXPECT_EQ(table.get<std::string>("seen").substr(0, 6), "table:");
    EXPECT_NE(table.get<std::string>("seen").find(",number:0.25"), std::string::npos);
}

TEST_F(LuaTableFieldTest, CallOfAMissingOrFailingFunctionThrows) {
    run("function t.fail(x) error('bad ' .. x) end");
    // The message also carries a position and a trace, so the test looks for the part that shows
    // the argument: 'bad ' joined with 7 gives "bad 7".
    EXPECT_NE(errorOf([&] { table.call("fail", 7); }).find("bad 7"), std::string::npos);
    EXPECT_NE(errorOf([&] { table.call("missing", 1, 2); }), "no exception");
    // The field exists but holds a number, so this covers a value that cannot be called, besides
    // the missing one above.
    EXPECT_NE(errorOf([&] { table.call("num", true); }), "no exception");
}

}  // namespace
}  // namespace test
}  // namespace lua

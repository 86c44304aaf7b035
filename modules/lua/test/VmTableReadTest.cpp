// The interpreter's table reads (t.k, t[k], globals, method calls) and number
// comparisons: every kind of key and table, metamethods on a miss and none on
// a hit, and comparison results and errors of the language for every pair of
// operand types.
#include <initializer_list>

#include "LuaTestSupport.h"

namespace lua {
namespace test {
namespace {

// Runs Lua snippets through the interpreter and checks the results of table reads and comparisons.
// Most tests first run a setup chunk that leaves globals behind, then pass expressions using them
// to expectValues, or failing chunks to expectErrors. Both helpers walk a list of cases and name
// the snippet in a failure. The setup has to come first, since later evaluations read its globals.
class VmTableReadTest : public LuaTest {
protected:
    struct Eval {
        const char* expression;
        const char* value;
    };
    // Each expression evaluates to its value.
    template <size_t N>
    void expectValues(const Eval (&cases)[N]) {
        // Results are compared as text, so nil, true and 10 are spelled out in the case tables.
        for (const Eval& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
    }
    // Each chunk fails with the language's error holding message.
    void expectErrors(std::initializer_list<const char*> chunks, const char* message) {
        for (const char* code : chunks) {
            try {
                run(code);
                ADD_FAILURE() << code << ": no error";
            } catch (const LuaException& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(message)) << code;
            }
        }
    }
};

TEST_F(VmTableReadTest, ReadsFindEveryKindOfKey) {
    run("t = {10, 20, 30, name = 'n', [2.5] = 'half', [-1] = 'minus', [0] = 'zero', [true] = 'yes'}\n"
        "t[100] = 'far'\n"
        "t[2^31] = 'big'\n"
        "k = {}\n"
        "t[k] = 'table'\n"
        "s = 'name'");
    // Numbers and strings match by value, so 3.5 - 0.5 finds t[3] and 'na' .. 'me' finds name, but
    // '1' is not 1. Tables match by identity: k finds its entry, a fresh {} does not. Reading with
    // a NaN key gives nil, though storing under one is an error.
    const Eval cases[] = {
        {"t[1]", "10"},          {"t[3]", "30"},          {"t[4]", "nil"},        {"t[1.0]", "10"},
        {"t[3.5 - 0.5]", "30"},  {"t[2.5]", "half"},      {"t[-1]", "minus"},     {"t[0]", "zero"},
        {"t[100]", "far"},       {"t[2^31]", "big"},      {"t[-2^31]", "nil"},    {"t[0/0]", "nil"},
        {"t.name", "n"},         {"t[s]", "n"},           {"t['na' .. 'me']", "n"}, {"t.missing", "nil"},
        {"t[true]", "yes"},      {"t[false]", "nil"},     {"t[k]", "table"},      {"t[{}]", "nil"},
        {"t['1']", "nil"},       {"#t", "3"},
    };
    expectValues(cases);
}

TEST_F(VmTableReadTest, AMissGoesToIndexAndAHitDoesNot) {
    run("calls = 0\n"
        "base = {inherited = 'from base', shadowed = 'base'}\n"
        "viaTable = setmetatable({shadowed = 'own', [1] = 'one'}, {__index = base})\n"
        "viaFunction = setmetatable({present = false, [2] = 'two'}, {__index = function(t, k)\n"
        "  calls = calls + 1\n"
        "  return 'computed ' .. tostring(k)\n"
        "end})\n"
        "env = setmetatable({}, {__index = function(t, k) return 'global ' .. k end})\n"
        "function readGlobal() return someName end\n"
        "setfenv(readGlobal, env)\n"
        "obj = setmetatable({}, {__index = {greet = function(self, who) return 'hi ' .. who end}})");
    // Only nil counts as a miss: present holds false and is returned without calling __index.
    // viaTable[2] is absent from base as well, so it stays nil.
    const Eval cases[] = {
        {"viaTable.inherited", "from base"}, {"viaTable.shadowed", "own"},     {"viaTable[1]", "one"},
        {"viaTable[2]", "nil"},              {"viaFunction.present", "false"}, {"viaFunction[2]", "two"},
        {"viaFunction.absent", "computed absent"}, {"viaFunction[7]", "computed 7"},
        {"readGlobal()", "global someName"}, {"obj:greet('you')", "hi you"},  {"('abc'):upper()", "ABC"},
        {"('x'):rep(3)", "xxx"},             {"#('abc')", "3"},
    };
    expectValues(cases);
    EXPECT_EQ(eval("calls"), "2") << "__index runs for the two misses only";
}

TEST_F(VmTableReadTest, IndexingWhatIsNoTableIsTheLanguagesError) {
    run("n = 5");
    // undefinedName is an unset global, hence nil; n:method() fails while looking up method,
    // before any call.
    expectErrors({"return n.field", "return n[1]", "return n:method()", "return undefinedName.x"}, "attempt to index");
}

TEST_F(VmTableReadTest, ComparisonsFollowTheLanguage) {
    // a and a2 are separate tables, so they compare equal only through the __eq of their shared
    // mt.
    run("nan = 0/0\n"
        "mt = {__lt = function(a, b) return a.v < b.v end, __le = function(a, b) return a.v <= b.v end,\n"
        "      __eq = function(a, b) return a.v == b.v end}\n"
        "a = setmetatable({v = 1}, mt)\n"
        "b = setmetatable({v = 2}, mt)\n"
        "a2 = setmetatable({v = 1}, mt)");
    // Of the comparisons with nan, only ~= is true. 0.1 + 0.2 == 0.3 holds in single precision but
    // not in double, so that row depends on the width of Lua's numbers.
    const Eval cases[] = {
        {"1 < 2", "true"},      {"2 < 1", "false"},    {"1 <= 1", "true"},   {"2 <= 1", "false"},
        {"1 > 2", "false"},     {"1 >= 1", "true"},    {"1 == 1", "true"},   {"1 ~= 1", "false"},
        {"nan < 1", "false"},   {"nan > 1", "false"},  {"nan <= nan", "false"}, {"nan == nan", "false"},
        {"nan ~= nan", "true"}, {"-0 == 0", "true"},   {"1/0 > 1e38", "true"}, {"-1/0 < -1e38", "true"},
        {"1 == '1'", "false"},  {"'a' < 'b'", "true"}, {"'b' <= 'a'", "false"}, {"a < b", "true"},
        {"b <= a", "false"},    {"a == a2", "true"},   {"a ~= b", "true"},   {"0.1 + 0.2 == 0.3", "true"},
    };
    expectValues(cases);
    expectErrors({"return 1 < '2'", "return {} <= 1", "return 1 < nil"}, "attempt to compare");
}

// Each comparison in a loop jumps the right way every time (the branch taken
// and the one skipped both counted).
TEST_F(VmTableReadTest, ComparisonsInLoopsTakeTheirBranches) {
    // lt counts i = 1 to 4 and le counts 6 to 10. eq gains 100 at 7, nothing at 3 and 1 at each of
    // the other eight values, giving 108.
    run("lt, le, eq = 0, 0, 0\n"
        "for i = 1, 10 do\n"
        "  if i < 5 then lt = lt + 1 end\n"
        "  if not (i <= 5) then le = le + 1 end\n"
        "  if i == 7 then eq = eq + 100 elseif i ~= 3 then eq = eq + 1 end\n"
        "end");
    EXPECT_EQ(eval("lt"), "4");
    EXPECT_EQ(eval("le"), "5");
    EXPECT_EQ(eval("eq"), "108");
}

}  // namespace
}  // namespace test
}  // namespace lua

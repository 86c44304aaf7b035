// JSON documents into Lua tables.
#include "LuaTestSupport.h"

#include <util/JSON.h>

#include <lua/JSONImporter.h>

namespace lua {
namespace test {
namespace {

// Each test parses a document, lets it visit an importer bound to a root table, and checks the
// result through LuaTable or by evaluating a Lua expression.
class JSONImporterTest : public LuaTest {
protected:
    // Parses json and imports it into root.
    void import(const std::string& json, LuaTable& root) {
        JSONImporter importer(root);
        util::JSON::parse(json).accept(importer);
    }
    // The text of expression, with the root table as the global "root".
    std::string check(LuaTable& root, const std::string& expression) {
        state->getGlobals()->set("root", root);
        return eval(expression);
    }
};

TEST_F(JSONImporterTest, ObjectsAndArrays) {
    LuaTable root(state.get());
    import(R"({"a": 1, "b": [true, "x"], "c": {"d": {"e": "deep"}}})", root);
    EXPECT_EQ(check(root, "root.a"), "1");
    EXPECT_EQ(check(root, "#root.b .. ' ' .. tostring(root.b[1]) .. ' ' .. root.b[2]"), "2 true x");
    EXPECT_EQ(check(root, "root.c.d.e"), "deep");
}

TEST_F(JSONImporterTest, TopLevelArrayFillsTheRoot) {
    LuaTable root(state.get());
    import("[10, 20, [30]]", root);
    EXPECT_EQ(check(root, "root[1] + root[2] + root[3][1]"), "60");
}

TEST_F(JSONImporterTest, NullLeavesHolesAndRemovesKeys) {
    LuaTable root(state.get());
    // Both keys are there before the import: the null for "a" must delete it, while "keep", which
    // the document does not mention, must survive.
    root.set("a", 5);
    root.set("keep", 6);
    import(R"({"a": null, "list": [1, null, 3]})", root);
    EXPECT_TRUE(root.isNil("a"));
    EXPECT_EQ(root.get<int>("keep"), 6);
    EXPECT_EQ(check(root, "tostring(root.list[1]) .. tostring(root.list[2]) .. tostring(root.list[3])"), "1nil3");
}

TEST_F(JSONImporterTest, ScalarsAtTheTopLeaveTheRootAlone) {
    for (const char* json : {"\"text\"", "42", "null", "true"}) {
        LuaTable root(state.get());
        // With one entry set beforehand, a size of 1 shows that the scalar neither added to the
        // table nor cleared it.
        root.set("x", 1);
        import(json, root);
        EXPECT_EQ(root.size(), 1) << json;
    }
}

TEST_F(JSONImporterTest, NumbersBecomeFloats) {
    LuaTable root(state.get());
    import(R"({"big": 16777217, "frac": 0.1})", root);
    // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216. In the same way 0.1
    // becomes the nearest float, which shows as 0.100000001 with nine digits.
    EXPECT_EQ(root.get<float>("big"), 16777216.0f);
    EXPECT_EQ(check(root, "root.frac"), "0.100000001");
}

}  // namespace
}  // namespace test
}  // namespace lua

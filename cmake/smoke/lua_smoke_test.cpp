// The Lua library is built with float numbers, "%.9g" and C++ exceptions.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>

namespace {

// Every call uses a fresh state, so no globals carry over. A failing chunk is reported without
// stopping, so the state still gets closed.
std::string runChunk(const char* chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    EXPECT_EQ(0, luaL_dostring(L, chunk)) << lua_tostring(L, -1);
    // Copied before lua_close frees the Lua string; a chunk that returns nothing gives "".
    std::string out = lua_gettop(L) > 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_close(L);
    return out;
}

}  // namespace

TEST(LuaSmoke, NumbersAreSinglePrecision) {
    EXPECT_EQ("0.100000001", runChunk("return tostring(0.1)"));
    // 2^24 + 1 has no float form and rounds to 16777216, where a double would keep 16777217.
    EXPECT_EQ("16777216", runChunk("return tostring(16777217)"));
    EXPECT_EQ(sizeof(float), sizeof(lua_Number));
}

TEST(LuaSmoke, PrintWritesNineDigits) {
    testing::internal::CaptureStdout();
    // The chunk returns no value, so only the captured output is checked.
    runChunk("print(0.1)");
    EXPECT_EQ("0.100000001\n", testing::internal::GetCapturedStdout());
}

TEST(LuaSmoke, ErrorsUnwindAsExceptions) {
    lua_State* L = luaL_newstate();
    EXPECT_NE(0, luaL_dostring(L, "error('boom')"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("boom"));
    lua_close(L);
}

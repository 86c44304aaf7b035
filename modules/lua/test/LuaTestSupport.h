// Shared fixture of the Lua binding tests: a fresh main state per test, a
// stack-balance check at the end of every test, captured log records and
// helpers to run chunks from strings.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace lua {
namespace test {

class LogCapture : public lang::log::Listener {
public:
    void onLog(const lang::log::Record& record) override { records.push_back(record); }
    std::vector<lang::log::Record> records;
};

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        lang::log::addLogListener(&logs);
        state = std::make_unique<LuaState>();
        L = state->getLuaState();
        startTop = state->getTop();
    }

    void TearDown() override {
        // Every binding operation must leave the stack as it found it.
        EXPECT_EQ(state->getTop(), startTop) << "Lua stack not balanced";
        state.reset();
        lang::log::removeLogListener(&logs);
    }

    // Compiles and runs code as chunk name (a "=" name is used as is in messages).
    void run(const std::string& code, LuaTable* env = nullptr, const std::string& name = "=test") {
        io::ByteArrayInputStream stream(code.data(), code.size());
        state->execute(&stream, name, env);
    }

    // The global's value as the core's tostring writes it.
    std::string eval(const std::string& expression) {
        run("__result = tostring(" + expression + ")");
        return state->getGlobals()->get<std::string>("__result");
    }

    // Calls the function below nargs arguments (no results) and returns the
    // message of the LuaException it throws; "" and a test failure when it
    // returns normally.
    std::string callError(int nargs = 0) {
        try {
            state->call(nargs, 0);
        } catch (const LuaException& e) {
            return e.what();
        }
        ADD_FAILURE() << "no LuaException";
        return std::string();
    }

    void pushGlobal(const char* name) { lua_getfield(L, LUA_GLOBALSINDEX, name); }

    void setGlobalFunction(const char* name, lua_CFunction f) {
        lua_pushcfunction(L, f);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }

    static std::string text(io::ByteArrayOutputStream& out) {
        return std::string(out.buffer().begin(), out.buffer().end());
    }

    LogCapture logs;
    std::unique_ptr<LuaState> state;
    lua_State* L = nullptr;
    int startTop = 0;
};

}  // namespace test
}  // namespace lua

// Runs the short programs the game's fuzz targets make from their inputs through
// the Lua API instead of compiling them: what the text would do as the body of a
// function whose environment is the game's table, without the compiler and the
// interpreter's loop, which cost the targets more than the game code under test.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include <lauxlib.h>
#include <lua.h>
// The encoding the compiler gives a table constructor's sizes.
#include <lobject.h>

#include <lua/detail/RefBase.h>

namespace gamefuzz {

// The programs are statements separated by white space:
//   name.name...(value, ...)      a call, its results dropped
//   name.name... = value          an assignment
// where a value is nil, true, false, a '...' string without escapes, a number
// literal (a Lua numeric expression with no space: 1e-7, -3, 0/0, -1/0) or a
// table constructor {value, ..., name = value, ...}. The first name is read from
// and written to the environment with its metamethods, as a global is; a table
// is sized and filled as the compiler's code does, so that the natives walk its
// fields in the compiled program's order. An error stops the program where it
// happens, as it stops a Lua function.
class DirectCalls {
public:
    // Runs program on L with env (a table) for its globals; false when an error
    // stopped it. A program the grammar does not describe ends the process: the
    // targets make only well-formed ones.
    bool run(lua_State* L, const lua::detail::RefBase& env, const std::string& program) {
        Run run{this, &env, program.c_str(), program.c_str() + program.size(), false};
        // The protected runner is made once (lua_cpcall would make a closure per run).
        if (runner_ == LUA_NOREF) {
            lua_pushcfunction(L, &DirectCalls::runProtected);
            runner_ = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, runner_);
        lua_pushlightuserdata(L, &run);
        const int status = lua_pcall(L, 1, 0, 0);
        if (status != 0) lua_pop(L, 1);
        if (status == 0 && !run.failed) return true;
        // The native exception behind the error: released now, not by the next error.
        luai_exceptionslot(L) = nullptr;
        return false;
    }

private:
    struct Run {
        DirectCalls* self;
        const lua::detail::RefBase* env;
        const char* at;
        const char* end;
        bool failed;  // a call failed, which ended the program
    };

    // The environment lies at this stack index while a program runs.
    static constexpr int ENV = 2;

    static int runProtected(lua_State* L) {
        Run& run = *static_cast<Run*>(lua_touserdata(L, 1));
        lua::detail::pushRef(L, run.env);
        if (!lua_istable(L, ENV)) std::abort();
        for (skipSpace(run); run.at < run.end; skipSpace(run)) run.self->statement(L, run);
        return 0;
    }

    static bool isNameStart(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t'; }

    static void skipSpace(Run& run) {
        while (run.at < run.end && isSpace(*run.at)) ++run.at;
    }
    static char peek(Run& run) {
        skipSpace(run);
        return run.at < run.end ? *run.at : '\0';
    }
    static void expect(Run& run, char c) {
        if (peek(run) != c) std::abort();
        ++run.at;
    }
    // A name, kept in the run's buffer until the next name is read.
    const std::string& name(Run& run) {
        skipSpace(run);
        const char* start = run.at;
        if (start >= run.end || !isNameStart(*start)) std::abort();
        while (run.at < run.end && isNameChar(*run.at)) ++run.at;
        name_.assign(start, run.at);
        return name_;
    }

    void statement(lua_State* L, Run& run) {
        lua_checkstack(L, 4);
        // The value of the path up to its last name lies on the stack unless the
        // path is a global; the last name is looked up for a call and assigned
        // to by an assignment.
        std::string& last = last_;
        last = name(run);
        bool global = true;
        while (peek(run) == '.') {
            ++run.at;
            if (global) {
                lua_getfield(L, ENV, last.c_str());
            } else {
                lua_getfield(L, -1, last.c_str());
                lua_remove(L, -2);
            }
            global = false;
            last = name(run);
        }
        const char next = peek(run);
        if (next == '(') {
            ++run.at;
            if (!global) {
                lua_getfield(L, -1, last.c_str());
                lua_remove(L, -2);
            } else {
                lua_getfield(L, ENV, last.c_str());
            }
            int args = 0;
            if (peek(run) != ')') {
                for (;; ++args) {
                    value(L, run);
                    if (peek(run) != ',') break;
                    ++run.at;
                }
                ++args;
            }
            expect(run, ')');
            // Protected here rather than only by the runner: an error, the usual
            // end of a call with odd arguments, then unwinds the call alone.
            if (lua_pcall(L, args, 0, 0) != 0) {
                lua_pop(L, 1);
                run.failed = true;
                run.at = run.end;
            }
        } else if (next == '=') {
            ++run.at;
            value(L, run);
            lua_setfield(L, global ? ENV : -2, last.c_str());
            if (!global) lua_pop(L, 1);
        } else {
            std::abort();
        }
    }

    void value(lua_State* L, Run& run) {
        lua_checkstack(L, 4);
        const char c = peek(run);
        if (c == '{') return table(L, run);
        if (c == '\'') {
            const char* close = static_cast<const char*>(std::memchr(run.at + 1, '\'', run.end - run.at - 1));
            if (!close) std::abort();
            lua_pushlstring(L, run.at + 1, close - run.at - 1);
            run.at = close + 1;
            return;
        }
        if (isNameStart(c)) {
            const std::string& word = name(run);
            if (word == "nil") {
                lua_pushnil(L);
            } else if (word == "true" || word == "false") {
                lua_pushboolean(L, word == "true");
            } else {
                std::abort();
            }
            return;
        }
        const char* start = run.at;
        while (run.at < run.end && !isSpace(*run.at) && *run.at != ',' && *run.at != ')' && *run.at != '}') ++run.at;
        if (run.at == start) std::abort();
        literal_.assign(start, run.at);
        lua_pushnumber(L, number(L, literal_));
    }

    // The constructor's list items and named fields, counted as the compiler
    // counts them to size the table.
    static void countFields(const char* at, const char* end, int& list, int& named) {
        list = named = 0;
        int depth = 0;
        bool item = false, isNamed = false;
        for (; at < end; ++at) {
            const char c = *at;
            if (c == '\'') {
                at = static_cast<const char*>(std::memchr(at + 1, '\'', end - at - 1));
                if (!at) std::abort();
                item = true;
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}')) {
                if (item) ++(isNamed ? named : list);
                item = isNamed = false;
                if (c == '}') return;
                continue;
            }
            if (c == '{' || c == '(') ++depth;
            if (c == '}' || c == ')') --depth;
            if (depth == 0 && c == '=') isNamed = true;
            if (!isSpace(c)) item = true;
        }
        std::abort();
    }

    void table(lua_State* L, Run& run) {
        expect(run, '{');
        int list = 0, named = 0;
        countFields(run.at, run.end, list, named);
        lua_createtable(L, luaO_fb2int(luaO_int2fb(list)), luaO_fb2int(luaO_int2fb(named)));
        for (int index = 0; peek(run) != '}';) {
            const char* item = run.at;
            bool isNamed = false;
            if (isNameStart(*item)) {
                const char* after = item;
                while (after < run.end && isNameChar(*after)) ++after;
                while (after < run.end && isSpace(*after)) ++after;
                isNamed = after < run.end && *after == '=';
            }
            if (isNamed) {
                // A field's key, pushed before its value is made (which reads names).
                const std::string& key = name(run);
                lua_pushlstring(L, key.data(), key.size());
                expect(run, '=');
                value(L, run);
                lua_settable(L, -3);
            } else {
                value(L, run);
                lua_rawseti(L, -2, ++index);
            }
            if (peek(run) == ',') ++run.at;
        }
        ++run.at;
    }

    // A number literal's value as the compiler gives it (its rounding to the
    // state's number type, its folding of - and of divisions at run time),
    // found once by running the literal.
    lua_Number number(lua_State* L, const std::string& literal) {
        // Most are small whole numbers: exact in any number type, so the value
        // is the digits', negated for a leading minus as the folding does. (A
        // compiled -0 is 0 or -0 by the constants its function held before; the
        // targets make none.)
        const bool negative = literal[0] == '-';
        const size_t digits = literal.size() - negative;
        if (digits > 0 && digits <= 6 &&
            literal.find_first_not_of("0123456789", negative) == std::string::npos) {
            long whole = 0;
            for (size_t k = negative; k < literal.size(); ++k) whole = whole * 10 + (literal[k] - '0');
            const lua_Number n = static_cast<lua_Number>(whole);
            return negative ? -n : n;
        }
        auto found = numbers_.find(literal);
        if (found != numbers_.end()) return found->second;
        const std::string chunk = "return " + literal;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=number") != 0) std::abort();
        lua_call(L, 0, 1);
        if (lua_type(L, -1) != LUA_TNUMBER) std::abort();
        const lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        numbers_.emplace(literal, n);
        return n;
    }

    // Buffers kept across runs: once grown, a run allocates nothing of its own.
    std::string name_, last_, literal_;
    std::unordered_map<std::string, lua_Number> numbers_;
    int runner_ = LUA_NOREF;
};

}  // namespace gamefuzz

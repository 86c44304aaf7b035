// Fuzz target for Lua table serialisation (the form of the game's save files):
// the input is a Lua chunk, run under a step and a memory limit with a fresh
// table as its environment. Whatever it leaves in that table is serialised; the
// text must load into a fresh state and give an equal table (the pairs the
// serialiser writes: identifier keys at the top, boolean, number and string
// keys below; boolean, number, string and table values).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

constexpr int STEPS_PER_HOOK = 100;
constexpr int MAX_HOOKS = 2000;                   // 200,000 instructions
constexpr size_t MAX_BLOCK = 1 << 20;             // bytes in one allocation
constexpr size_t MAX_TOTAL = 64u << 20;           // bytes in use, checked by the hook
constexpr size_t MAX_SAVE = 256u << 10;           // bytes of serialised text

int hooks = 0;

// Ends the chunk once it has used its steps or its memory; afterwards every
// instruction fails, so no loop of protected calls outlives the limit.
void stepHook(lua_State* L, lua_Debug*) {
    const size_t used = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u;
    if (++hooks > MAX_HOOKS || used > MAX_TOTAL) {
        lua_sethook(L, stepHook, LUA_MASKCOUNT, 1);
        luaL_error(L, "limit reached");
    }
}

// The core's realloc/free, refusing single blocks above MAX_BLOCK (one C call
// such as string.rep cannot outgrow the hook's memory check).
void* limitedAlloc(void*, void* block, size_t, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    if (size > MAX_BLOCK) return nullptr;
    return std::realloc(block, size);
}

// A stream that fails once the text outgrows MAX_SAVE (a table reached many
// times over would otherwise be written out exponentially).
class BoundedOutput : public io::OutputStream {
public:
    size_t write(const void* data, size_t n) override {
        if (text.size() + n > MAX_SAVE) throw io::IOException("save too large");
        text.append(static_cast<const char*>(data), n);
        return n;
    }
    std::string name() override { return "save"; }
    std::string text;
};

// The global functions a chunk may use: no string patterns (their backtracking
// runs inside one C call, beyond the step limit).
const char PRELUDE[] =
    "local g = _G\n"
    // string.rep of an empty text 1e9 times would loop in C beyond the step limit.
    "local function rep(text, n)\n"
    "  if n > 1e6 or #text * n > 1e6 then error('too long') end return g.string.rep(text, n) end\n"
    "local s = { rep = rep, char = g.string.char, byte = g.string.byte, sub = g.string.sub,\n"
    "            format = g.string.format, len = g.string.len, upper = g.string.upper }\n"
    "sandbox = { pairs = g.pairs, ipairs = g.ipairs, next = g.next, type = g.type, tostring = g.tostring,\n"
    "            tonumber = g.tonumber, select = g.select, unpack = g.unpack, pcall = g.pcall,\n"
    "            error = g.error, setmetatable = g.setmetatable, rawset = g.rawset, rawget = g.rawget,\n"
    "            string = s, table = g.table, math = g.math, coroutine = g.coroutine, os = g.os }\n"
    "sandboxMeta = { __index = sandbox }\n";

bool serializable(int type) {
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE;
}

bool isSelfLink(lua_State* L, int index) {
    size_t n = 0;
    const char* key = lua_tolstring(L, index, &n);
    return (n == 2 && std::memcmp(key, "_G", 2) == 0) || (n == 4 && std::memcmp(key, "this", 4) == 0);
}

// Compares the table at index ia of A with the table at index ib of B (a
// different state) over the pairs the serialiser writes.
bool sameTable(lua_State* A, int ia, lua_State* B, int ib, bool top, int depth);

bool sameValue(lua_State* A, int ia, lua_State* B, int ib, int depth) {
    const int type = lua_type(A, ia);
    if (lua_type(B, ib) != type) return false;
    switch (type) {
        case LUA_TBOOLEAN: return lua_toboolean(A, ia) == lua_toboolean(B, ib);
        case LUA_TNUMBER: {
            // -0 and 0 are equal as numbers but not as saved values (1/x differs).
            const float a = static_cast<float>(lua_tonumber(A, ia)), b = static_cast<float>(lua_tonumber(B, ib));
            return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
        }
        case LUA_TSTRING: {
            size_t na = 0, nb = 0;
            const char* a = lua_tolstring(A, ia, &na);
            const char* b = lua_tolstring(B, ib, &nb);
            return na == nb && std::memcmp(a, b, na) == 0;
        }
        case LUA_TTABLE: return sameTable(A, ia, B, ib, false, depth + 1);
        default: return false;
    }
}

bool sameTable(lua_State* A, int ia, lua_State* B, int ib, bool top, int depth) {
    if (depth > 100 || !lua_checkstack(A, 4) || !lua_checkstack(B, 4)) return false;
    ia = ia < 0 ? lua_gettop(A) + ia + 1 : ia;
    ib = ib < 0 ? lua_gettop(B) + ib + 1 : ib;
    int written = 0;
    lua_pushnil(A);
    while (lua_next(A, ia)) {
        const int keyType = lua_type(A, -2);
        bool keep = (keyType == LUA_TBOOLEAN || keyType == LUA_TNUMBER || keyType == LUA_TSTRING) &&
                    serializable(lua_type(A, -1));
        if (keep && keyType == LUA_TSTRING) {
            size_t n = 0;
            const char* key = lua_tolstring(A, -2, &n);
            keep = !isSelfLink(A, -2) && (!top || lua::isIdentifier(lua::StringRef(key, key + n)));
        } else if (top) {
            keep = false;
        }
        if (keep) {
            ++written;
            switch (keyType) {
                case LUA_TBOOLEAN: lua_pushboolean(B, lua_toboolean(A, -2)); break;
                case LUA_TNUMBER: lua_pushnumber(B, lua_tonumber(A, -2)); break;
                default: {
                    size_t n = 0;
                    const char* key = lua_tolstring(A, -2, &n);
                    lua_pushlstring(B, key, n);
                }
            }
            lua_rawget(B, ib);
            const bool same = sameValue(A, -1, B, -1, depth);
            lua_pop(B, 1);
            if (!same) {
                lua_pop(A, 2);
                return false;
            }
        }
        lua_pop(A, 1);
    }
    int loaded = 0;
    lua_pushnil(B);
    while (lua_next(B, ib)) {
        ++loaded;
        lua_pop(B, 1);
    }
    return loaded == written;
}

void runChunk(lua::LuaState& state, const std::string& code, lua::LuaTable* env) {
    io::ByteArrayInputStream in(code.data(), code.size());
    state.execute(&in, "=fuzz", env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string code(reinterpret_cast<const char*>(data), size);
    lua::LuaState original;
    lua_State* A = original.getLuaState();
    runChunk(original, PRELUDE, nullptr);
    lua::LuaTable env(&original);
    // Unknown names are read from the sandbox; assignments stay in env.
    env.push();
    lua_getfield(A, LUA_GLOBALSINDEX, "sandboxMeta");
    lua_setmetatable(A, -2);
    lua_pop(A, 1);
    lua_setallocf(A, limitedAlloc, nullptr);
    hooks = 0;
    lua_sethook(A, stepHook, LUA_MASKCOUNT, STEPS_PER_HOOK);
    try {
        runChunk(original, code, &env);
    } catch (const std::exception&) {
        // Whatever the chunk stored before it failed is still saved below.
    }
    lua_sethook(A, nullptr, 0, 0);

    BoundedOutput save;
    try {
        env.serialize(&save);
    } catch (const lua::LuaException&) {
        return 0;  // nested too deeply or reaching itself: refused, nothing written
    } catch (const io::IOException&) {
        return 0;
    }

    lua::LuaState reloaded;
    lua::LuaTable back(&reloaded);
    try {
        runChunk(reloaded, save.text, &back);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "saved text does not load: %s\n%s\n", e.what(), save.text.c_str());
        std::abort();
    }
    env.push();
    back.push();
    const bool same = sameTable(A, -1, reloaded.getLuaState(), -1, true, 0);
    lua_pop(A, 1);
    lua_pop(reloaded.getLuaState(), 1);
    if (!same) {
        std::fprintf(stderr, "reloaded table differs; saved text:\n%s\n", save.text.c_str());
        std::abort();
    }
    return 0;
}

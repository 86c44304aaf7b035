// The Lua binding against plain Lua C API code doing the same work, in one run:
// - a native method called from Lua through lua::LuaObject (typed trampoline,
//   call context from the registry) beside a plain lua_CFunction;
// - lua::LuaTable::serialize of a 10,000-entry save table beside a
//   serialiser written in Lua with string.format.
#include "BenchReport.h"

#include <string>

#include <io/ByteArrayOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

// Times two jobs, each done once through the project's Lua classes and once through plain Lua or
// its C API. callLoop prepares a state holding both adders and times a Lua loop picked by name, so
// the two call benchmarks differ only in the function they reach. The serialiser benchmarks each
// fill a state of their own from the same save script and report the output size as a counter, so
// the lengths of the two texts can be compared. Setup stays outside the timed loops.
float plainTotal = 0;

// The peer: the same work as Scorer::add, written against the C API.
int plainAdd(lua_State* L) {
    // The type is tested first because lua_tonumber would also convert a numeric string such as
    // "1". luaL_error does not return; it jumps out to the enclosing protected call.
    if (lua_type(L, 1) != LUA_TNUMBER) return luaL_error(L, "number expected");
    plainTotal += lua_tonumber(L, 1);
    lua_pushnumber(L, plainTotal);
    return 1;
}

class Scorer : public lua::LuaObject {
public:
    explicit Scorer(lua::LuaState* state) : LuaObject(state) { setMethod("add", this, &Scorer::add); }
    float add(float amount) {
        total += amount;
        return total;
    }
    float total = 0;
};

void run(lua::LuaState& state, const std::string& code) {
    io::ByteArrayInputStream in(code.data(), code.size());
    // The leading '=' makes Lua show the chunk name in error messages as it stands, without the
    // sign.
    state.execute(&in, "=bench", nullptr);
}

void callLoop(benchmark::State& bs, const char* function) {
    lua::LuaState state;
    // Declared after the state it is built from, so it is destroyed first, while that state still
    // exists.
    Scorer scorer(&state);
    state.getGlobals()->set("scorer", &scorer);
    lua_State* L = state.getLuaState();
    lua_pushcfunction(L, plainAdd);
    lua_setfield(L, LUA_GLOBALSINDEX, "plainAdd");
    // Both functions fetch add into a local before looping, so the lookup happens once per 1,000
    // calls and the loop bodies are identical.
    run(state,
        "function viaObject() local add = scorer.add for i = 1, 1000 do add(1) end end\n"
        "function viaPlain() local add = plainAdd for i = 1, 1000 do add(1) end end");
    for (auto _ : bs) {
        lua_getfield(L, LUA_GLOBALSINDEX, function);
        state.call(0, 0);
    }
    // One iteration makes 1,000 adds, so 50 iterations count as 50,000 items.
    bs.SetItemsProcessed(bs.iterations() * 1000);
}

void MethodCall_ours(benchmark::State& bs) { callLoop(bs, "viaObject"); }
void MethodCall_peer(benchmark::State& bs) { callLoop(bs, "viaPlain"); }

// i % 3 picks the value's type: k1 gets a string, k2 gets true and k3 gets 3.75. The strings
// contain quotes and a newline, so a serialiser has to escape them.
const char SAVE_TABLE[] =
    "save = { entries = {} }\n"
    "for i = 1, 10000 do\n"
    "  local m = i % 3\n"
    "  if m == 0 then save.entries['k' .. i] = i * 1.25\n"
    "  elseif m == 1 then save.entries['k' .. i] = 'name \"' .. i .. '\"\\n'\n"
    "  else save.entries['k' .. i] = (i % 2 == 0) end\n"
    "end\n";

const char LUA_SERIALIZER[] =
    "local function write(v, out, indent)\n"
    "  local t = type(v)\n"
    "  if t == 'number' then out[#out + 1] = string.format('%.9g', v)\n"
    "  elseif t == 'string' then out[#out + 1] = string.format('%q', v)\n"
    "  elseif t == 'boolean' then out[#out + 1] = tostring(v)\n"
    "  elseif t == 'table' then\n"
    "    out[#out + 1] = '{\\n'\n"
    "    for k, x in pairs(v) do\n"
    "      out[#out + 1] = string.format('%s[%q] = ', indent, k)\n"
    "      write(x, out, indent .. '    ')\n"
    "      out[#out + 1] = ',\\n'\n"
    "    end\n"
    "    out[#out + 1] = indent .. '}'\n"
    "  end\n"
    "end\n"
    "function serializeInLua(t)\n"
    "  local out = {}\n"
    "  for k, v in pairs(t) do out[#out + 1] = k .. ' = '; write(v, out, ''); out[#out + 1] = '\\n' end\n"
    "  return table.concat(out)\n"
    "end\n";

void Serialize10k_ours(benchmark::State& bs) {
    lua::LuaState state;
    run(state, SAVE_TABLE);
    run(state, "toSave = { save = save }");
    lua_State* L = state.getLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, "toSave");
    // The handle is taken while the table is still on the stack; the global toSave also keeps it
    // reachable after the pop.
    lua::LuaTable toSave = state.toTable(-1);
    lua_pop(L, 1);
    size_t bytes = 0;
    for (auto _ : bs) {
        io::ByteArrayOutputStream out(1 << 20);
        toSave.serialize(&out);
        bytes = out.buffer().size();
        benchmark::DoNotOptimize(out.buffer().data());
    }
    bs.counters["bytes"] = static_cast<double>(bytes);
}

void Serialize10k_peer(benchmark::State& bs) {
    lua::LuaState state;
    run(state, SAVE_TABLE);
    run(state, LUA_SERIALIZER);
    run(state, "toSave = { save = save }");
    lua_State* L = state.getLuaState();
    size_t bytes = 0;
    for (auto _ : bs) {
        lua_getfield(L, LUA_GLOBALSINDEX, "serializeInLua");
        lua_getfield(L, LUA_GLOBALSINDEX, "toSave");
        state.call(1, 1);
        // For a string lua_objlen gives the length in bytes, so the result is measured without
        // copying it out of Lua.
        bytes = lua_objlen(L, -1);
        lua_pop(L, 1);
    }
    bs.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(MethodCall_ours)->Name("MethodCall/ours");
BENCHMARK(MethodCall_peer)->Name("MethodCall/peer");
BENCHMARK(Serialize10k_ours)->Name("Serialize10k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Serialize10k_peer)->Name("Serialize10k/peer")->Unit(benchmark::kMillisecond);

PLUMORA_BENCH_MAIN()

// Stack traces appended to every error that leaves Lua through the binding.
// Lua functions are not named: each is identified by a hash of its compiled
// prototype and an instruction index (the "luasym" form) that an offline tool
// maps back to script sources; the values on the stack are dumped as well.
#pragma once

#include <cstdint>
#include <string>

#include <lua.h>

struct lua_TValue;
struct Proto;

namespace lua {

// "\nluasym stack trace:\n", the frame lines from the innermost frame outward
// and a dump of the stack slots up to the innermost Lua frame's top.
std::string stackTrace(lua_State* L);

// Replaces the value on top by its text followed by the trace of L. The level
// does not change the text.
void appendStackTrace(lua_State* L, int level);

// Message handler of lua::LuaState::call: appendStackTrace at level 1;
// returns 1 (the new message).
int tracebackHandler(lua_State* L);
// The same with the caller's level (the coroutine library passes 0).
int tracebackHandler(lua_State* L, int level);

// Appends the text of one value; tables are expanded at depths 0 and 1.
void dumpValue(lua_State* L, const lua_TValue* value, std::string& out, int depth);

// MurmurHash3 chain over the code, the constants and the line range.
uint32_t hashPrototype(const Proto* proto, uint32_t seed);

// The seed of the prototype hashes in traces.
constexpr uint32_t PROTOTYPE_HASH_SEED = 0xbadf000du;

}  // namespace lua

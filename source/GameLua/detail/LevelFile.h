// A level file: a Lua chunk run into a new, empty table (no globals reachable)
// that must name itself in its "filename" field.
#pragma once

#include <string>

#include <GameLua/detail/ChunkRunner.h>
#include <lua/LuaTable.h>

namespace io {
class InputStream;
}

namespace gamelua {
namespace detail {

// The level's table. fileName is the file's own name with its extension (the
// last path component); "filename" must equal it (a number counts as its text).
// Throws lua::LuaException for a failing chunk and lang::Exception "filename
// check of level: {0} failed!" for a wrong or missing name.
lua::LuaTable readLevelFile(lua::LuaState* state, io::InputStream* stream, const std::string& fileName,
                            ChunkSource source);

}  // namespace detail
}  // namespace gamelua

// The save-file operations behind GameLua::saveLuaFile and
// GameLua::loadPersistentFile, apart from the game object so they can be used
// and tested on any Lua state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lua {
class LuaState;
class LuaTable;
}  // namespace lua

namespace gamelua {
namespace detail {

// Writes table as Lua text: encrypted with key to fileName of the
// application-data folder, or plain to plainPath. The old file is replaced only
// when the whole text was serialised and written; an empty reference (no table)
// leaves it alone. An encrypted save whose file could not be loaded nor moved
// aside is refused. Failures throw (io::IOException, lua::LuaException).
void saveTable(const lua::LuaTable& table, const std::string& fileName, const std::vector<uint8_t>& key,
               bool encrypted, const std::string& plainPath);

// Runs the encrypted save file in a new table and returns it: empty when the file
// is missing or does not decrypt, holding what ran before an error otherwise. A
// failure's message goes to failure (left empty on success). A file that exists
// but fails is renamed to "<file>.corrupt" (or the first free ".corrupt.<n>")
// with a WARNING; when that rename fails too, it is kept and later saves of it
// are refused. Nothing throws except allocation failures.
lua::LuaTable loadSaveFile(lua::LuaState* state, const std::string& fileName, const std::vector<uint8_t>& key,
                           std::string& failure);

}  // namespace detail
}  // namespace gamelua

// The natives of the save files and the Lua data files.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

void addFileNatives(NativeBindings& rows) {
    rows["saveLuaFile"] = typed(&GameLua::saveLuaFile);
    rows["loadLuaFileToObject"] = raw(&GameLua::loadLuaFileToObject);
    rows["loadLuaFile"] = typed(&GameLua::loadLuaFile);
}

}  // namespace gamelua

// Data-file and sprite-sheet natives: the sizes of a data file as a table, and
// the game's one dynamic sprite-sheet handler.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/DynamicHandler.h>
#include <GameLua/GameLua.h>
#include <lang/Exception.h>

namespace gamelua {

void addDataNatives(NativeBindings& rows) {
    rows["loadDATFileToTable"] = typed(&GameLua::loadDATFileToTable);
    rows["createDynamicHandler"] = typed(&GameLua::createDynamicHandler);
}

}  // namespace gamelua

void GameLua::createDynamicHandler(const std::string& name) {
    if (dynamicHandler) throw lang::Exception(lang::Format("Dynamic asset handler already initialized"));
    const std::string basePath = isString("imagePath") ? get<std::string>("imagePath") : std::string();
    dynamicHandler = new DynamicHandler(getState(), resources, basePath);
    set(name, dynamicHandler.ptr());
}

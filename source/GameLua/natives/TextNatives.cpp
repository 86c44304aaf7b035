// The text native: clipText (GameLuaText.cpp).
#include <GameLua/natives/NativeBindings.h>

namespace gamelua {

void addTextNatives(NativeBindings& rows) { rows["clipText"] = typed(&GameLua::clipText); }

}  // namespace gamelua

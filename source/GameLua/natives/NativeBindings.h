// The rows of the native table: each domain file adds the natives it builds, by
// name; NativeTable.cpp registers all 171 names in their fixed order, and a name
// no file has built raises "Native {0} is not built yet" when called.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <GameLua/GameLua.h>

namespace gamelua {

using NativeBinder = std::function<void(GameLua& game, const char* name)>;
using NativeBindings = std::map<std::string, NativeBinder>;

// The typed form: a member whose arguments the binding reads and checks.
template <class M>
NativeBinder typed(M method) {
    return [method](GameLua& game, const char* name) { game.setMethod(name, &game, method); };
}
// The raw form: a member that reads the Lua stack itself.
NativeBinder raw(int (GameLua::*method)(lua::LuaState*));

// The 171 names in registration order.
extern const char* const NATIVE_NAMES[171];

void addWindowNatives(NativeBindings& rows);
void addFileNatives(NativeBindings& rows);
void addServiceNatives(NativeBindings& rows);
void addObjectNatives(NativeBindings& rows);
void addJointNatives(NativeBindings& rows);
void addQueryNatives(NativeBindings& rows);
void addDataNatives(NativeBindings& rows);
void addTimeNatives(NativeBindings& rows);
void addDrawNatives(NativeBindings& rows);
void addThemeNatives(NativeBindings& rows);
void addParticleNatives(NativeBindings& rows);
void addTextNatives(NativeBindings& rows);
void addNotificationNatives(NativeBindings& rows);
void addGameCenterNatives(NativeBindings& rows);
void addPaymentNatives(NativeBindings& rows);
void addStickerNatives(NativeBindings& rows);

}  // namespace gamelua

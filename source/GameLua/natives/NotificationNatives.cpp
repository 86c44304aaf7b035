// The natives of the notifications bridge.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

// Nothing reaches Lua here yet. Each key must match its entry in NATIVE_NAMES letter for letter,
// or registerNatives finds no row and binds the throwing closure under that name instead.
void addNotificationNatives(NativeBindings& rows) {
    rows["addLocalNotificationAfter"] = typed(&GameLua::addLocalNotificationAfter);
    rows["removeLocalNotification"] = typed(&GameLua::removeLocalNotification);
    rows["removeAllLocalNotifications"] = typed(&GameLua::removeAllLocalNotifications);
    rows["setLocalNotificationCallback"] = typed(&GameLua::setLocalNotificationCallback);
    rows["setNotificationsEnabled"] = typed(&GameLua::setNotificationsEnabled);
}

}  // namespace gamelua

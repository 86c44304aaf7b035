// The natives of the motion, NFC and privacy bridges.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

void addServiceNatives(NativeBindings& rows) {
    rows["enableMotion"] = typed(&GameLua::enableMotion);
    rows["isMotionEnabled"] = typed(&GameLua::isMotionEnabled);
    rows["toggleNFC"] = typed(&GameLua::toggleNFC);
    rows["showGdprStartupDialogs"] = typed(&GameLua::showGdprStartupDialogs);
    rows["showPrivacyInfo"] = typed(&GameLua::showPrivacyInfo);
}

}  // namespace gamelua

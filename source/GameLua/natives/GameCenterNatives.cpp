// The natives of the Game Center bridge.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

// Assigning through the map's operator[] means a later row of the same name replaces an earlier
// one. All seven are typed, so the binding reads and checks their arguments before the member
// runs.
void addGameCenterNatives(NativeBindings& rows) {
    rows["initGameCenter"] = typed(&GameLua::initGameCenter);
    rows["getLeaderboardScoresForPlayers"] = typed(&GameLua::getLeaderboardScoresForPlayers);
    rows["getLeaderboardScoresForRange"] = typed(&GameLua::getLeaderboardScoresForRange);
    rows["showLeaderboards"] = typed(&GameLua::showLeaderboards);
    rows["showAchievements"] = typed(&GameLua::showAchievements);
    rows["postHighscore"] = typed(&GameLua::postHighscore);
    rows["unlockAchievement"] = typed(&GameLua::unlockAchievement);
}

}  // namespace gamelua

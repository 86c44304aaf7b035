// The Game Center bridge: the natives that send requests to the bridge, and the
// bridge's reports, which keep the scripts' "gameCenter" table and call the
// scripts' named functions.
#include <GameLua/GameLua.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <lua/LuaStackGuard.h>

namespace {

// Truncation toward zero of a Lua number; values past the int range saturate
// and NaN gives 0.
int truncateToInt(float v) {
    // NaN fails both comparisons below and would reach the cast, where the conversion is
    // undefined.
    if (std::isnan(v)) return 0;
    // The int maximum rounds up to 2147483648 as a float, so >= catches the first value that no
    // longer fits. 3e9 gives 2147483647, while -1.9 passes both tests and gives -1.
    if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Walks the pairs of table with lua_next (key at -2, value at -1) until visit
// answers true; visit must leave the stack as it found it.
void walkPairs(const lua::LuaTable& table, const std::function<bool(lua_State*)>& visit) {
    lua::LuaState* state = table.getState();
    // Restores the stack on both exits; an early return leaves the table, key and value on it.
    lua::LuaStackGuard guard(state);
    lua_State* L = state->getLuaState();
    // Room for the table, the key, the value and one field pushed by the visitor.
    lua_checkstack(L, 4);
    table.push();
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (visit(L)) return;
        lua_pop(L, 1);
    }
}

// Compares by length and bytes, so embedded zeros count. Testing the type first keeps a number
// from matching its text and from being converted in place by lua_tolstring.
bool isStringEqual(lua_State* L, int index, const std::string& text) {
    if (lua_type(L, index) != LUA_TSTRING) return false;
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return length == text.size() && std::memcmp(s, text.data(), length) == 0;
}

}  // namespace

// A missing or non-boolean flag counts as disabled.
bool GameLua::isGameCenterEnabled() const { return isBoolean("gameCenterEnabled") && get<bool>("gameCenterEnabled"); }

void GameLua::initGameCenter() {
    // Before a player was reported, the application's own bridge authenticates.
    GameCenter* bridge = gameCenterBridge ? gameCenterBridge : applicationGameCenter;
    if (bridge) bridge->authenticate();
}

void GameLua::getLeaderboardScoresForPlayers() {}

// A category without an entry is ignored, so onLeaderboardCategoriesLoaded has to create the entry
// first. The answer arrives in onLeaderboardScoresLoaded, which clears the loading flag.
void GameLua::getLeaderboardScoresForRange(const std::string& category, float location, float length) {
    lua::LuaTable leaderboards = tableField("gameCenter").get<lua::LuaTable>("leaderboards");
    if (!leaderboards.isTable(category)) return;
    // Raised before the request, so that a reply delivered during the call is not overwritten.
    leaderboards.get<lua::LuaTable>(category).set("loading", true);
    if (gameCenterBridge)
        gameCenterBridge->getLeaderboardScoresForRange(category, truncateToInt(location), truncateToInt(length));
}

void GameLua::showLeaderboards() {
    if (gameCenterBridge) gameCenterBridge->showLeaderboards();
}

void GameLua::showAchievements() {
    if (gameCenterBridge) gameCenterBridge->showAchievements();
}

void GameLua::postHighscore(const std::string& category, float score) {
    // The bridge pointer is kept when Game Center is disabled, so the flag is what stops posts
    // from then on.
    if (isGameCenterEnabled() && gameCenterBridge) gameCenterBridge->postHighscore(category, score);
}

// Sends the request only for a known achievement that is explicitly not completed. The entry is
// not changed here; onAchievementUnlocked marks it once the bridge reports back.
void GameLua::unlockAchievement(const std::string& identifier, const std::string&) {
    if (!isGameCenterEnabled() || !isTable("gameCenter")) return;
    lua::LuaTable gameCenter = tableField("gameCenter");
    if (!gameCenter.isTable("achievements")) return;
    lua::LuaTable achievements = gameCenter.get<lua::LuaTable>("achievements");
    if (!achievements.isTable(identifier)) return;
    lua::LuaTable entry = achievements.get<lua::LuaTable>(identifier);
    // An entry without a boolean "completed" field is treated like a finished one and sends
    // nothing.
    if (!entry.isBoolean("completed") || entry.get<bool>("completed")) return;
    if (gameCenterBridge) gameCenterBridge->unlockAchievement(identifier, 100.0f);
}

// The bridge and both empty subtables must be in place before the two requests, which write their
// loading flags there. The scripts are told last. A repeated report starts again with fresh
// tables.
void GameLua::onGameCenterEnabled(GameCenter* bridge, const std::string& playerID, const std::string& alias) {
    gameCenterBridge = bridge;
    set("gameCenterEnabled", true);
    lua::LuaTable gameCenter(getState());
    set("gameCenter", gameCenter);
    // The table is already stored in the game; filling it now still works because both refer to
    // the same Lua table.
    gameCenter.set("achievements", lua::LuaTable(getState()));
    gameCenter.set("leaderboards", lua::LuaTable(getState()));
    gameCenter.set("localPlayerID", playerID);
    gameCenter.set("localPlayerAlias", alias);
    requestLeaderboards();
    requestAchievements();
    call("enableGameCenter");
}

void GameLua::requestLeaderboards() {
    // The flag shares this table with the entries keyed by category, which is why readers test
    // isTable(category) before using one.
    tableField("gameCenter").get<lua::LuaTable>("leaderboards").set("loading", true);
    if (gameCenterBridge) gameCenterBridge->loadLeaderboardCategories();
}

// Starts a chain of two replies: the descriptions create the entries, then the achievements fill
// in their progress. The loading flag is cleared only at the end of the second.
void GameLua::requestAchievements() {
    tableField("gameCenter").get<lua::LuaTable>("achievements").set("loading", true);
    if (gameCenterBridge) gameCenterBridge->loadAchievementDescriptions();
}

void GameLua::onGameCenterDisabled() {
    set("gameCenterEnabled", false);
    set("localPlayerID", 0);
    // Called after the fields are set, so the script function sees the disabled state.
    call("disableGameCenter");
}

// The scripts get the same call as for a disabled Game Center; the cleared "gameCenterSupported"
// field tells the two cases apart.
void GameLua::onGameCenterUnavailable() {
    set("gameCenterEnabled", false);
    set("gameCenterSupported", false);
    set("localPlayerID", 0);
    call("disableGameCenter");
}

void GameLua::onGameCenterInitFinished() { call("hideLoadingInitGameCenter"); }

void GameLua::onLeaderboardCategoriesLoaded(const std::map<std::string, std::string>& categories) {
    lua::LuaTable leaderboards = tableField("gameCenter").get<lua::LuaTable>("leaderboards");
    leaderboards.set("loading", false);
    // std::map keeps the identifiers in ascending byte order.
    for (const auto& [identifier, title] : categories) {
        lua::LuaTable entry(getState());
        entry.set("title", title);
        entry.set("posted", false);
        // The entry must be stored before the scores are requested, since
        // getLeaderboardScoresForRange returns at once for a category that has no table.
        leaderboards.set(identifier, entry);
        getLeaderboardScoresForRange(identifier, 1, 1);
    }
}

void GameLua::onLeaderboardScoresLoaded(const std::vector<GameCenter::Score>& scores, const std::string& category,
                                        int range, int localRank, int localScore) {
    lua::LuaTable gameCenter = tableField("gameCenter");
    lua::LuaTable leaderboards = gameCenter.get<lua::LuaTable>("leaderboards");
    if (!leaderboards.isTable(category)) return;
    lua::LuaTable entry = leaderboards.get<lua::LuaTable>(category);
    entry.set("range", range);
    entry.set("localRank", localRank);
    entry.set("localScore", localScore);
    entry.set("loading", false);
    for (const GameCenter::Score& s : scores) {
        lua::LuaTable score(getState());
        score.set("playerID", s.playerID);
        score.set("alias", s.alias);
        score.set("rank", s.rank);
        score.set("score", s.value);
        score.set("formattedValue", s.formattedValue);
        score.set("category", s.category);
        // Scores sit beside the named fields: one of rank 3 goes under key 3 and replaces what was
        // there. Ranks absent from this reply keep their earlier scores.
        entry.set(s.rank, score);
    }
    // Runs after the entry is complete, and only while the scripts have set "safeToRefresh" to
    // true.
    if (gameCenter.isBoolean("safeToRefresh") && gameCenter.get<bool>("safeToRefresh")) call("setIndicatorPositions");
}

// Creates one entry per description and takes its icon from the scripts' own global "achievements"
// table, which is separate from the one inside "gameCenter". That table is searched by its "id"
// fields, not by its keys.
void GameLua::onAchievementDescriptionsLoaded(const std::vector<GameCenter::AchievementInfo>& descriptions) {
    lua::LuaTable achievements = tableField("gameCenter").get<lua::LuaTable>("achievements");
    const bool haveIcons = isTable("achievements");
    lua::LuaTable scripts = haveIcons ? tableField("achievements") : lua::LuaTable();
    for (const GameCenter::AchievementInfo& d : descriptions) {
        lua::LuaTable entry(getState());
        entry.set("title", d.title);
        entry.set("achievedText", d.achievedDescription);
        // A starting value that lets unlockAchievement pass its check; onAchievementsLoaded later
        // writes the reported state.
        entry.set("completed", false);
        achievements.set(d.identifier, entry);
        if (!haveIcons) continue;
        std::string icon;
        bool found = false;
        walkPairs(scripts, [&](lua_State* L) {
            if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1)) return false;
            lua_getfield(L, -1, "id");
            const bool sameId = isStringEqual(L, -1, d.identifier);
            lua_pop(L, 1);
            if (!sameId) return false;
            lua_getfield(L, -1, "icon");
            // A matching id without a string icon leaves found false, so the walk goes on to later
            // entries.
            if (lua_type(L, -1) == LUA_TSTRING) {
                icon = lua_tostring(L, -1);
                found = true;
            }
            lua_pop(L, 1);
            return found;
        });
        if (found) entry.set("icon", icon);
    }
    // Requested only now because onAchievementsLoaded skips identifiers that have no entry yet.
    if (gameCenterBridge) gameCenterBridge->loadAchievements();
}

void GameLua::onAchievementsLoaded(const std::vector<GameCenter::AchievementInfo>& list) {
    lua::LuaTable achievements = tableField("gameCenter").get<lua::LuaTable>("achievements");
    for (const GameCenter::AchievementInfo& a : list) {
        if (!achievements.isTable(a.identifier)) continue;
        lua::LuaTable entry = achievements.get<lua::LuaTable>(a.identifier);
        entry.set("completed", a.completed);
        entry.set("hidden", a.hidden);
        entry.set("percentComplete", a.percentComplete);
    }
    achievements.set("loading", false);
}

void GameLua::setAchievementsLoading(bool flag) {
    tableField("gameCenter").get<lua::LuaTable>("achievements").set("loading", flag);
}

// Marks the board as posted, then fetches its scores again only if the scripts' global
// "leaderboards" table lists the category as a value under a string key.
void GameLua::onHighscorePosted(const std::string& category) {
    lua::LuaTable leaderboards = tableField("gameCenter").get<lua::LuaTable>("leaderboards");
    if (!leaderboards.isTable(category)) return;
    leaderboards.get<lua::LuaTable>(category).set("posted", true);
    if (!isTable("leaderboards")) return;
    bool listed = false;
    walkPairs(tableField("leaderboards"), [&](lua_State* L) {
        // Overwritten on each visit, but the walk stops at the first match, so the last value is
        // the answer.
        listed = lua_type(L, -2) == LUA_TSTRING && isStringEqual(L, -1, category);
        return listed;
    });
    if (listed) getLeaderboardScoresForRange(category, 1, 1);
}

void GameLua::onAchievementUnlocked(const std::string& identifier) {
    lua::LuaTable achievements = tableField("gameCenter").get<lua::LuaTable>("achievements");
    if (achievements.isTable(identifier)) achievements.get<lua::LuaTable>(identifier).set("completed", true);
    // The scripts are told even when the identifier has no entry to mark.
    call("achievementRegisteredCallback", identifier);
}

// Only these two view types have a script function to call; other types are ignored.
void GameLua::onGameCenterViewClosed(const std::string& type) {
    if (type == "leaderboard") {
        call("hideLoadingLeaderboards");
    } else if (type == "achievement") {
        call("hideLoadingAchievements");
    }
}

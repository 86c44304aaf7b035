// What the GameKit stand-in's Game Center remembers: the game's leaderboard
// categories with their titles, its achievement descriptions, every player's
// achievements and each player's best score per category. Kept in the JSON file
// FILE_NAME under the application-data folder, written atomically. Tests and the
// demo fill it with setState and queue request failures with failNext. Any
// thread (one lock); the requests themselves are Leaderboard's and Achievement's.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gamekit/LocalPlayer.h>

namespace platform {

struct GameKitScore {
    std::string playerID;
    std::string category;
    int64_t value = 0;
    int rank = 0;  // 1 for the best; filled by a load, 0 in the file
};

struct GameKitAchievement {
    std::string identifier;
    double percentComplete = 0;  // 0 to 100
    bool completed = false;
    bool hidden = false;
};

struct GameKitAchievementDescription {
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    bool hidden = false;
};

struct GameCenterDataState {
    // (identifier, title) in the order the game configured them.
    std::vector<std::pair<std::string, std::string>> categories;
    std::vector<GameKitAchievementDescription> descriptions;
    // By player id.
    std::map<std::string, std::vector<GameKitAchievement>> achievements;
    // By category: one record per player, the best reported value.
    std::map<std::string, std::vector<GameKitScore>> scores;
};

class GameCenterData {
public:
    static constexpr const char* FILE_NAME = "GameKitGameCenter.json";
    enum Request {
        LOAD_CATEGORIES,
        LOAD_SCORES,
        LOAD_ACHIEVEMENTS,
        LOAD_DESCRIPTIONS,
        REPORT_SCORE,
        REPORT_ACHIEVEMENT,
        REQUEST_KINDS
    };

    static GameCenterData& shared();

    GameCenterDataState state();
    // Replaces the state and writes the file; false when it could not be written.
    bool setState(const GameCenterDataState& state);
    // Forgets memory and queued failures; the next call reads the current folder's file.
    void reset();

    // The next request of that kind fails with error (queued in order).
    void failNext(Request request, const GameKitError& error);
    // The queued failure of that kind, removed; none when nothing was queued.
    std::optional<GameKitError> takeFailure(Request request);

    // The file's text; decode throws lang::Exception for anything else.
    static std::string encode(const GameCenterDataState& state);
    static GameCenterDataState decode(const std::string& text);

private:
    GameCenterData() = default;
    void load();

    std::recursive_mutex mutex_;  // guards every field below
    bool loaded_ = false;
    GameCenterDataState state_;
    std::vector<std::pair<Request, GameKitError>> failures_;
};

}  // namespace platform

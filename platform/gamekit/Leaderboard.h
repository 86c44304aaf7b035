// GameKit's leaderboards in the stand-in: the game's categories with titles, a
// ranked range of a category's scores with the local player's own, and score
// reports. Every answer comes at a later pump of the main thread; every request
// fails with NOT_AUTHENTICATED while the local player is signed out, or with a
// failure queued through GameCenterData::failNext.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gamekit/GameCenterData.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace platform {

class Leaderboard : public lang::Object {
public:
    enum PlayerScope { SCOPE_GLOBAL = 0, SCOPE_FRIENDS = 1 };
    enum TimeScope { TIME_TODAY = 0, TIME_WEEK = 1, TIME_ALL_TIME = 2 };

    using CategoriesHandler = std::function<void(const std::vector<std::string>& categories,
                                                 const std::vector<std::string>& titles,
                                                 const std::optional<GameKitError>& error)>;
    using ScoresHandler =
        std::function<void(const std::vector<GameKitScore>& scores, const std::optional<GameKitError>& error)>;
    using ReportHandler = std::function<void(const std::optional<GameKitError>& error)>;

    static void loadCategories(const CategoriesHandler& handler);
    // Keeps the player's best value of the category; an unknown category fails.
    static void reportScore(const GameKitScore& score, const ReportHandler& handler);

    // What loadScores asks for. The stand-in keeps no dates: every time scope
    // sees all scores; friends are the local player's friends and the player.
    int playerScope = SCOPE_GLOBAL;
    int timeScope = TIME_ALL_TIME;
    int rangeLocation = 1;  // 1-based rank of the first score
    int rangeLength = 25;
    std::string category;

    // Scores of ranks rangeLocation to rangeLocation + rangeLength - 1, best
    // first; before the handler runs, localPlayerScore and maxRange are set.
    // The leaderboard is kept alive until then. A range below 1 fails.
    void loadScores(const ScoresHandler& handler);
    const std::optional<GameKitScore>& localPlayerScore() const { return localPlayerScore_; }
    // How many scores the category holds in the player scope.
    int maxRange() const { return maxRange_; }

private:
    std::optional<GameKitScore> localPlayerScore_;
    int maxRange_ = 0;
};

}  // namespace platform

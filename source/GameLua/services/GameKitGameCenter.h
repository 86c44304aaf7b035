// The game's Game Center over GameKit (the platform/gamekit stand-in on Linux):
// authenticates the local player, loads categories, achievements, descriptions
// and scores, reports scores and achievement progress, and shows the
// leaderboard and achievement views. Every result is reported to the game object
// on the main thread; results that arrive after the glue is gone are dropped.
#pragma once

#include <memory>
#include <string>

#include <GameLua/services/GameCenter.h>

class GameLua;
namespace gr {
class Context;
}

namespace services {

class GameKitGameCenter : public GameCenter {
public:
    // game and context are not owned; game must outlive the glue.
    GameKitGameCenter(GameLua* game, gr::Context* context);
    ~GameKitGameCenter() override;
    GameKitGameCenter(const GameKitGameCenter&) = delete;
    GameKitGameCenter& operator=(const GameKitGameCenter&) = delete;

    // GameKit exists in every build; the system version decides.
    bool isAvailable() override;
    void authenticate() override;
    void setOrientationType(int orientation) override;

    // Each request does nothing unless the local player is authenticated.
    void loadLeaderboardCategories() override;
    void getLeaderboardScoresForRange(const std::string& category, int location, int length) override;
    void loadAchievementDescriptions() override;
    void loadAchievements() override;
    // The game's float score, widened.
    void postHighscore(const std::string& category, float score) override;
    // Reported truncated toward zero; NaN, infinities and values outside the
    // 64-bit range are refused with a log record and report nothing.
    void postHighscore(const std::string& category, double score);
    void unlockAchievement(const std::string& identifier, float percentComplete) override;
    void showLeaderboards() override;
    void showAchievements() override;

    GameLua* game() const { return game_; }

private:
    // Shows the view after the categories loaded (leaderboard true, or achievements).
    void showView(bool leaderboard);

    GameLua* game_;
    [[maybe_unused]] gr::Context* context_;  // the rendering context the views show over
    // Handlers of pending GameKit requests hold a weak reference: a dead glue gets nothing.
    std::shared_ptr<GameKitGameCenter*> self_;
};

}  // namespace services

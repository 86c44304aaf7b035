// The Game Center bridge: the start-up authenticates through it, and the game's
// Game Center natives send their requests to the bridge that last reported an
// authenticated player. Its outcomes are reported to the game object by the
// bridge itself, on the main thread.
#pragma once

#include <string>

class GameCenter {
public:
    struct Score {
        std::string playerID, alias;
        int rank = 0;
        int value = 0;
        std::string formattedValue, category;
    };
    // Descriptions fill identifier, title and achievedDescription; the player's
    // achievements identifier, completed, hidden and percentComplete.
    struct AchievementInfo {
        std::string identifier, title, achievedDescription;
        bool completed = false;
        bool hidden = false;
        float percentComplete = 0;
    };

    virtual ~GameCenter() = default;
    virtual bool isAvailable() = 0;
    virtual void authenticate() = 0;
    virtual void setOrientationType(int orientation) = 0;

    // The requests of the game's bridge (a bridge without them answers nothing).
    virtual void loadLeaderboardCategories() {}
    virtual void getLeaderboardScoresForRange(const std::string& /*category*/, int /*location*/, int /*length*/) {}
    virtual void loadAchievementDescriptions() {}
    virtual void loadAchievements() {}
    virtual void postHighscore(const std::string& /*category*/, float /*score*/) {}
    virtual void unlockAchievement(const std::string& /*identifier*/, float /*percentComplete*/) {}
    virtual void showLeaderboards() {}
    virtual void showAchievements() {}
};

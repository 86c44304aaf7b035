// The Game Center stand-in of the tests and of Linux runs: records every request
// and reports the outcomes a test scripts to the game object, as the platform's
// bridge would (main thread).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <GameLua/services/GameCenter.h>

class GameLua;

namespace services {

class ScriptedGameCenter : public GameCenter {
public:
    enum Authentication { PENDING, AUTHENTICATED, NOT_AUTHENTICATED, UNSUPPORTED };
    struct Range {
        std::string category;
        int location, length;
    };

    // game is not owned and must outlive the bridge's reports.
    explicit ScriptedGameCenter(GameLua* game) : game_(game) {}

    bool isAvailable() override { return available; }
    // Reports the scripted outcome at once (PENDING: nothing).
    void authenticate() override;
    void setOrientationType(int orientation) override { orientations.push_back(orientation); }
    void loadLeaderboardCategories() override { ++categoryRequests; }
    void getLeaderboardScoresForRange(const std::string& category, int location, int length) override {
        ranges.push_back({category, location, length});
    }
    void loadAchievementDescriptions() override { ++descriptionRequests; }
    void loadAchievements() override { ++achievementRequests; }
    void postHighscore(const std::string& category, float score) override {
        postedScores.emplace_back(category, score);
    }
    void unlockAchievement(const std::string& identifier, float percent) override {
        unlocks.emplace_back(identifier, percent);
    }
    void showLeaderboards() override { ++leaderboardViews; }
    void showAchievements() override { ++achievementViews; }

    // The platform's answers, delivered to the game now.
    void answerCategories(const std::map<std::string, std::string>& categories);
    void answerScores(const std::vector<Score>& scores, const std::string& category, int range, int localRank,
                      int localScore);
    void answerDescriptions(const std::vector<AchievementInfo>& descriptions);
    void answerAchievements(const std::vector<AchievementInfo>& achievements);
    // The platform answered the achievements request with neither a list nor an error.
    void answerNeither();
    void answerScorePosted(const std::string& category);
    void answerAchievementUnlocked(const std::string& identifier);
    void closeView(const std::string& type);

    // Script.
    bool available = true;
    Authentication authentication = PENDING;
    std::string playerID = "G:1", alias = "Player";
    // Record.
    int authentications = 0, categoryRequests = 0, descriptionRequests = 0, achievementRequests = 0;
    int leaderboardViews = 0, achievementViews = 0;
    std::vector<int> orientations;
    std::vector<Range> ranges;
    std::vector<std::pair<std::string, float>> postedScores, unlocks;

private:
    GameLua* game_;
};

}  // namespace services

/*
 * Plays the platform's side of Game Center by calling the game object directly. authenticate()
 * reports the outcome set in advance, while other requests are merely counted or stored until the
 * test calls an answer method. Those answers run synchronously and do not check that a matching
 * request was made.
 */
#include <GameLua/services/ScriptedGameCenter.h>

#include <GameLua/GameLua.h>

namespace services {

void ScriptedGameCenter::authenticate() {
    // Counted before the switch, so a PENDING attempt shows in the record too.
    ++authentications;
    switch (authentication) {
        case PENDING: break;
        case AUTHENTICATED:
            // The enabled or disabled report comes before the finished one; UNSUPPORTED sends no
            // finished report at all.
            game_->onGameCenterEnabled(this, playerID, alias);
            game_->onGameCenterInitFinished();
            break;
        case NOT_AUTHENTICATED:
            game_->onGameCenterDisabled();
            game_->onGameCenterInitFinished();
            break;
        case UNSUPPORTED: game_->onGameCenterUnavailable(); break;
    }
}

void ScriptedGameCenter::answerCategories(const std::map<std::string, std::string>& categories) {
    game_->onLeaderboardCategoriesLoaded(categories);
}

void ScriptedGameCenter::answerScores(const std::vector<Score>& scores, const std::string& category, int range,
                                      int localRank, int localScore) {
    game_->onLeaderboardScoresLoaded(scores, category, range, localRank, localScore);
}

void ScriptedGameCenter::answerDescriptions(const std::vector<AchievementInfo>& descriptions) {
    game_->onAchievementDescriptionsLoaded(descriptions);
}

void ScriptedGameCenter::answerAchievements(const std::vector<AchievementInfo>& achievements) {
    game_->onAchievementsLoaded(achievements);
}

// Only ends the loading state; no achievement list is delivered.
void ScriptedGameCenter::answerNeither() { game_->setAchievementsLoading(false); }

void ScriptedGameCenter::answerScorePosted(const std::string& category) { game_->onHighscorePosted(category); }

void ScriptedGameCenter::answerAchievementUnlocked(const std::string& identifier) {
    game_->onAchievementUnlocked(identifier);
}

void ScriptedGameCenter::closeView(const std::string& type) { game_->onGameCenterViewClosed(type); }

}  // namespace services

// GameKit's achievements in the stand-in: the local player's achievements, the
// game's achievement descriptions, and progress reports. Answers come at a later
// pump of the main thread; every request fails with NOT_AUTHENTICATED while the
// local player is signed out, or with a failure queued through
// GameCenterData::failNext.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <gamekit/GameCenterData.h>

namespace platform {

class Achievement {
public:
    // No list (and no error) when the player has none.
    using AchievementsHandler = std::function<void(const std::optional<std::vector<GameKitAchievement>>& achievements,
                                                   const std::optional<GameKitError>& error)>;
    using DescriptionsHandler = std::function<void(const std::vector<GameKitAchievementDescription>& descriptions,
                                                   const std::optional<GameKitError>& error)>;
    using ReportHandler = std::function<void(const std::optional<GameKitError>& error)>;

    static void loadAchievements(const AchievementsHandler& handler);
    static void loadAchievementDescriptions(const DescriptionsHandler& handler);
    // Progress only grows: a lower percentage than the kept one changes nothing
    // and still succeeds. Completed at 100; an undescribed identifier fails.
    static void reportAchievement(const std::string& identifier, double percentComplete,
                                  const ReportHandler& handler);
};

}  // namespace platform

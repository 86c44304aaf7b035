// Achievements of the GameKit stand-in over GameCenterData.
#include <gamekit/Achievement.h>

#include <algorithm>
#include <cmath>

#include <gamekit/detail/MainThread.h>
#include <gamekit/detail/Requests.h>

namespace platform {

using detail::gameKitError;
using detail::gameKitLater;
using detail::requestError;

// Answers the three achievement requests from the shared GameCenterData. Each one asks
// requestError first and touches the data only when there is no error. The work is done at once,
// while the answer goes through gameKitLater with its own copies, so a handler sees the result as
// it stood when the request was made. A null handler is allowed, and a report without one is still
// saved.
void Achievement::loadAchievements(const AchievementsHandler& handler) {
    std::optional<GameKitError> error = requestError(GameCenterData::LOAD_ACHIEVEMENTS);
    std::optional<std::vector<GameKitAchievement>> list;
    if (!error) {
        const GameCenterDataState state = GameCenterData::shared().state();
        auto found = state.achievements.find(LocalPlayer::localPlayer().playerID());
        // An empty list is answered like an unknown player, with no list at all.
        if (found != state.achievements.end() && !found->second.empty()) list = found->second;
    }
    gameKitLater([handler, list, error] {
        if (handler) handler(list, error);
    });
}

void Achievement::loadAchievementDescriptions(const DescriptionsHandler& handler) {
    std::optional<GameKitError> error = requestError(GameCenterData::LOAD_DESCRIPTIONS);
    std::vector<GameKitAchievementDescription> list;
    if (!error) list = GameCenterData::shared().state().descriptions;
    gameKitLater([handler, list, error] {
        if (handler) handler(list, error);
    });
}

void Achievement::reportAchievement(const std::string& identifier, double percentComplete,
                                    const ReportHandler& handler) {
    std::optional<GameKitError> error = requestError(GameCenterData::REPORT_ACHIEVEMENT);
    // Must come before the clamping, which would turn infinity into 100, completing the
    // achievement, and NaN into 0.
    if (!error && !std::isfinite(percentComplete))
        error = gameKitError(GameKitError::UNKNOWN, "The percentage is not a number.");
    if (!error) {
        GameCenterData& data = GameCenterData::shared();
        GameCenterDataState state = data.state();
        auto description = std::find_if(state.descriptions.begin(), state.descriptions.end(),
                                        [&](const GameKitAchievementDescription& d) { return d.identifier == identifier; });
        if (description == state.descriptions.end()) {
            error = gameKitError(GameKitError::UNKNOWN, "The requested achievement does not exist.");
        } else {
            // A report of 120 counts as 100, and one of -5 as 0.
            const double percent = std::min(100.0, std::max(0.0, percentComplete));
            std::vector<GameKitAchievement>& list = state.achievements[LocalPlayer::localPlayer().playerID()];
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const GameKitAchievement& a) { return a.identifier == identifier; });
            // A first report starts an entry at 0 and takes hidden from the description. The
            // iterator is reassigned because the insertion may move the list's storage.
            if (it == list.end()) it = list.insert(list.end(), GameKitAchievement{identifier, 0, false, description->hidden});
            // With 60 kept, a report of 40 leaves 60 and one of 75 raises it.
            it->percentComplete = std::max(it->percentComplete, percent);
            it->completed = it->percentComplete >= 100;
            // setState keeps the new progress in memory even when writing fails, so this error
            // means not saved, not discarded.
            if (!data.setState(state)) error = gameKitError(GameKitError::UNKNOWN, "The achievement could not be saved.");
        }
    }
    gameKitLater([handler, error] {
        if (handler) handler(error);
    });
}

}  // namespace platform

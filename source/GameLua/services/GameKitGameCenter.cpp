// The game's Game Center over GameKit.
#include <GameLua/services/GameKitGameCenter.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <GameLua/GameLua.h>
#include <GameLua/services/GameCenterSessionDelegate.h>
#include <device/DeviceProfile.h>
#include <gamekit/Achievement.h>
#include <gamekit/Leaderboard.h>
#include <gamekit/LocalPlayer.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <pf/AppVersion.h>

namespace services {
namespace {

const char* const TAG = "GameCenter";
const char* const SOURCE = "source/GameLua/services/GameKitGameCenter.cpp";

using Weak = std::weak_ptr<GameKitGameCenter*>;

// The glue a handler may still report to; null once it is gone.
GameKitGameCenter* alive(const Weak& weak) {
    // The strong reference ends with this call, so the returned pointer does not keep the glue
    // alive: use it within the handler that asked and never store it.
    std::shared_ptr<GameKitGameCenter*> strong = weak.lock();
    return strong ? *strong : nullptr;
}

// Asked afresh before each request, since the player's state can change between calls.
bool signedIn() { return platform::LocalPlayer::localPlayer().isAuthenticated(); }

int compareSystemVersion(const char* version) {
    // The callers test for >= 0, meaning the running system is at least the given version.
    return pf::compareVersions(platform::currentDevice().systemVersion, version);
}

// A score record's value is 32 bits wide; GameKit's 64-bit values saturate.
int clampToInt(int64_t v) {
    // Both limits are tested before the cast, which would otherwise drop the high bits: 3000000000
    // becomes 2147483647 here, not a negative score.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace

// self_ holds a pointer to this object rather than owning it. As the only lasting strong reference
// it expires with the glue, and that is how pending handlers learn that the glue is gone.
GameKitGameCenter::GameKitGameCenter(GameLua* game, gr::Context* context)
    : game_(game), context_(context), self_(std::make_shared<GameKitGameCenter*>(this)) {
    GameCenterSessionDelegate& delegate = GameCenterSessionDelegate::shared();
    // Systems below the minimum version get no registration, but the delegate still learns of this
    // glue on the next line.
    if (isAvailable()) delegate.registerForAuthenticationNotification();
    // The delegate is shared and holds one glue, so the latest one constructed takes over.
    delegate.setGameCenter(this);
}

GameKitGameCenter::~GameKitGameCenter() {
    GameCenterSessionDelegate& delegate = GameCenterSessionDelegate::shared();
    // A newer glue may have replaced this one in the delegate; clearing without the test would cut
    // that one off.
    if (delegate.gameCenter() == this) delegate.setGameCenter(nullptr);
}

bool GameKitGameCenter::isAvailable() { return compareSystemVersion("4.1") >= 0; }

void GameKitGameCenter::authenticate() {
    platform::LocalPlayer& player = platform::LocalPlayer::localPlayer();
    // From 6.0 on, sign-in runs through the shared delegate; older systems use the completion
    // handler further down.
    if (compareSystemVersion("6.0") >= 0) {
        if (!player.isAuthenticated()) {
            GameCenterSessionDelegate::shared().authenticateLocalPlayer();
        } else {
            // GameKit remembers the player across runs here, so no notice would
            // come: report the signed-in player at the next pump as one would.
            Weak weak = self_;
            // Queued rather than called directly, so the caller of authenticate() returns before
            // the game hears of the player.
            lang::event::EventProcessor::getDefault().enqueueFunction(
                0,
                [weak] {
                    GameCenterSessionDelegate& delegate = GameCenterSessionDelegate::shared();
                    // Two conditions must still hold when the queue is pumped: the glue exists,
                    // and the delegate still points to it. If another glue took over in between,
                    // this one stays silent.
                    if (alive(weak) && delegate.gameCenter() == alive(weak)) delegate.authenticationChanged();
                },
                0);
        }
        return;
    }
    // The handler acts on failure alone, showing an alert and logging. It captures nothing and
    // works on the shared delegate, so it needs no weak reference to the glue.
    player.authenticateWithCompletionHandler([](const std::optional<platform::GameKitError>& error) {
        if (!error) return;
        GameCenterSessionDelegate::shared().showAlert(*error, true);
        lang::log::log(TAG, SOURCE, "authenticate", __LINE__, lang::log::ERROR,
                       "authenticateWithCompletionHandler failed!");
    });
}

void GameKitGameCenter::setOrientationType(int orientation) {
    GameCenterSessionDelegate::shared().setOrientationType(orientation);
}

void GameKitGameCenter::loadLeaderboardCategories() {
    // A request made while signed out ends here without any callback to the game, so a caller must
    // not wait for an answer.
    if (!signedIn()) return;
    Weak weak = self_;
    platform::Leaderboard::loadCategories([weak](const std::vector<std::string>& categories,
                                                 const std::vector<std::string>& titles,
                                                 const std::optional<platform::GameKitError>& error) {
        GameKitGameCenter* self = alive(weak);
        if (!self) return;
        // A failure is logged only; the game object is not called.
        if (error) {
            lang::log::log(TAG, SOURCE, "loadLeaderboardCategories", __LINE__, lang::log::ERROR,
                           "Error in loading leaderboardCategories.");
            return;
        }
        std::map<std::string, std::string> map;
        // The two lists are paired by index and the shorter one sets the end: three categories
        // with two titles give two entries. A repeated category keeps its last title.
        for (size_t i = 0; i < categories.size() && i < titles.size(); ++i) map[categories[i]] = titles[i];
        self->game_->onLeaderboardCategoriesLoaded(map);
    });
}

void GameKitGameCenter::getLeaderboardScoresForRange(const std::string& category, int location, int length) {
    if (!signedIn()) return;
    // The query is set up completely before loadScores starts it; location and length are passed
    // on without a range check.
    lang::Ptr<platform::Leaderboard> board(new platform::Leaderboard());
    board->playerScope = platform::Leaderboard::SCOPE_GLOBAL;
    board->timeScope = platform::Leaderboard::TIME_ALL_TIME;
    board->rangeLocation = location;
    board->rangeLength = length;
    board->category = category;
    Weak weak = self_;
    platform::Leaderboard* raw = board.get();  // kept alive by loadScores until the handler ran
    board->loadScores([weak, raw, category](const std::vector<platform::GameKitScore>& scores,
                                            const std::optional<platform::GameKitError>& error) {
        GameKitGameCenter* self = alive(weak);
        // An error and an empty score list are treated alike: the game gets no call for this
        // request.
        if (!self || error || scores.empty()) return;
        std::vector<Score> records;
        for (const platform::GameKitScore& s : scores) {
            Score r;
            r.playerID = s.playerID;
            r.rank = s.rank;
            // Saturated here, and the local player's value below goes through the same clamp, so
            // both stay comparable.
            r.value = clampToInt(s.value);
            records.push_back(r);
        }
        // The local player's score comes from the board itself, not from the list, so it is there
        // even when the player lies outside the requested range.
        const std::optional<platform::GameKitScore>& local = raw->localPlayerScore();
        // Without a local score both rank and value are passed as 0, so a value of 0 alone does
        // not tell a missing score from a real one.
        self->game_->onLeaderboardScoresLoaded(records, category, raw->maxRange(), local ? local->rank : 0,
                                               local ? clampToInt(local->value) : 0);
    });
}

void GameKitGameCenter::loadAchievementDescriptions() {
    if (!signedIn()) return;
    Weak weak = self_;
    platform::Achievement::loadAchievementDescriptions(
        [weak](const std::vector<platform::GameKitAchievementDescription>& list,
               const std::optional<platform::GameKitError>& error) {
            GameKitGameCenter* self = alive(weak);
            // On an error nothing is logged and the game is not called.
            if (!self || error) return;
            std::vector<AchievementInfo> records;
            for (const platform::GameKitAchievementDescription& d : list) {
                // Just the texts and the identifier are filled in; progress comes from
                // loadAchievements(), whose records share the identifier with these.
                AchievementInfo r;
                r.achievedDescription = d.achievedDescription;
                r.identifier = d.identifier;
                r.title = d.title;
                records.push_back(r);
            }
            self->game_->onAchievementDescriptionsLoaded(records);
        });
}

void GameKitGameCenter::loadAchievements() {
    if (!signedIn()) return;
    Weak weak = self_;
    platform::Achievement::loadAchievements(
        [weak](const std::optional<std::vector<platform::GameKitAchievement>>& list,
               const std::optional<platform::GameKitError>& error) {
            GameKitGameCenter* self = alive(weak);
            if (!self) return;
            // A missing list is not an empty one. Missing without an error, it only ends the
            // game's loading state; an empty list goes on and reports zero records.
            if (!list) {
                if (!error) self->game_->setAchievementsLoading(false);
                return;
            }
            std::vector<AchievementInfo> records;
            for (const platform::GameKitAchievement& a : *list) {
                AchievementInfo r;
                r.identifier = a.identifier;
                r.completed = a.completed;
                // GameKit gives the percentage as a double, while the record keeps a float.
                r.percentComplete = static_cast<float>(a.percentComplete);
                r.hidden = a.hidden;
                records.push_back(r);
            }
            self->game_->onAchievementsLoaded(records);
        });
}

void GameKitGameCenter::postHighscore(const std::string& category, float score) {
    // The cast picks the double overload; without it this method would call itself forever.
    // Widening is exact and keeps NaN and infinities, which the other overload then refuses.
    postHighscore(category, static_cast<double>(score));
}

void GameKitGameCenter::postHighscore(const std::string& category, double score) {
    // Tested before the value is, so a signed-out player's bad score is not even logged.
    if (!signedIn()) return;
    // -2^63 is exact in a double; 2^63 is the first value past the range.
    if (!std::isfinite(score) || score < -9223372036854775808.0 || score >= 9223372036854775808.0) {
        lang::log::log(TAG, SOURCE, "postHighscore", __LINE__, lang::log::ERROR,
                       "postHighscore refused %g for %s: not a 64-bit value!", score, category.c_str());
        return;
    }
    platform::GameKitScore record;
    record.category = category;
    // Converting a double outside the 64-bit range is undefined behaviour, so the check above must
    // come first. For example, 12.9 is reported as 12 and -12.9 as -12.
    record.value = static_cast<int64_t>(score);  // toward zero
    Weak weak = self_;
    // The category is captured by value because the handler may run after the caller's string is
    // gone.
    platform::Leaderboard::reportScore(record, [weak, category](const std::optional<platform::GameKitError>& error) {
        GameKitGameCenter* self = alive(weak);
        if (!self) return;
        if (error) {
            lang::log::log(TAG, SOURCE, "postHighscore", __LINE__, lang::log::ERROR,
                           "reportScoreWithCompletionHandler failed for %s!", category.c_str());
            return;
        }
        self->game_->onHighscorePosted(category);
    });
}

void GameKitGameCenter::unlockAchievement(const std::string& identifier, float percentComplete) {
    if (!signedIn()) return;
    Weak weak = self_;
    // The percentage is passed on as given, without clamping.
    platform::Achievement::reportAchievement(identifier, static_cast<double>(percentComplete),
                                             [weak, identifier](const std::optional<platform::GameKitError>& error) {
                                                 GameKitGameCenter* self = alive(weak);
                                                 // The game hears of success only; a failed report is
                                                 // dropped without a log record.
                                                 if (self && !error) self->game_->onAchievementUnlocked(identifier);
                                             });
}

void GameKitGameCenter::showLeaderboards() { showView(true); }

void GameKitGameCenter::showAchievements() { showView(false); }

void GameKitGameCenter::showView(bool leaderboard) {
    // While signed out, neither a view nor an alert appears.
    if (!signedIn()) return;
    Weak weak = self_;
    // The loaded categories are ignored; the request serves to find out whether Game Center
    // answers before a view is opened. An error leads to an alert in place of the view.
    platform::Leaderboard::loadCategories([weak, leaderboard](const std::vector<std::string>&,
                                                              const std::vector<std::string>&,
                                                              const std::optional<platform::GameKitError>& error) {
        GameKitGameCenter* self = alive(weak);
        if (!self) return;
        self->game_->onGameCenterViewClosed(leaderboard ? "leaderboard" : "achievement");
        GameCenterSessionDelegate& delegate = GameCenterSessionDelegate::shared();
        if (error)
            delegate.showAlert(*error, true);
        else if (leaderboard)
            delegate.showLeaderboard();
        else
            delegate.showAchievements();
    });
}

}  // namespace services

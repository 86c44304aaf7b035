// The Game Center glue's view controller: one per process, shared by every
// GameKitGameCenter. It hosts the leaderboard and achievement views, receives
// GameKit's authentication-changed notice, presents GameKit's login view and
// shows Game Center errors as alerts. Main thread only.
#pragma once

#include <gamekit/GameCenterViewController.h>
#include <gamekit/LocalPlayer.h>
#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace services {

class GameKitGameCenter;

class GameCenterSessionDelegate : public platform::ViewController, public platform::GameCenterControllerDelegate {
public:
    static constexpr const char* KIND = "GameCenterSessionDelegate";

    static GameCenterSessionDelegate& shared();

    // The glue it reports to (not owned); null detaches it.
    void setGameCenter(GameKitGameCenter* gc);
    GameKitGameCenter* gameCenter() const { return gc_; }

    void registerForAuthenticationNotification();
    void removeAuthenticationNotification();
    bool isObservingAuthentication() const { return observer_ != 0; }
    void authenticationChanged();
    // Sets the local player's authenticate handler: a login view is presented
    // from the key window's root view controller, an error is logged.
    void authenticateLocalPlayer();

    void setOrientationType(int type);
    void showLeaderboard();
    void showAchievements();
    void leaderboardViewControllerDidFinish(platform::GameCenterViewController* controller);
    void achievementViewControllerDidFinish(platform::GameCenterViewController* controller);
    // The stand-in's one Game Center view controller reports both kinds of view here.
    void gameCenterViewControllerDidFinish(platform::GameCenterViewController* controller) override;
    // allow: whether the error may become an alert at all.
    void showAlert(const platform::GameKitError& error, bool allow);

    bool showingLeaderboard() const { return showingLeaderboard_; }
    bool showingAchievements() const { return showingAchievements_; }
    bool orientationChanged() const { return orientationChanged_; }
    platform::GameCenterViewController* leaderboardController() const { return leaderboardController_.get(); }
    platform::GameCenterViewController* achievementsController() const { return achievements_.get(); }

    // Tests: back to the state of a new process (hidden views, no glue, not observing).
    void resetForTesting();

private:
    GameCenterSessionDelegate();
    // The delegate's own empty view, put under the root view controller's view.
    void loadView();
    // Presents controller as the leaderboard (leaderboard true) or achievement view.
    bool present(const lang::Ptr<platform::GameCenterViewController>& controller, bool leaderboard);
    // The shared end of both finish callbacks.
    void finish(lang::Ptr<platform::GameCenterViewController>& controller, bool& showing);

    GameKitGameCenter* gc_ = nullptr;
    int orientation_ = 1;
    bool showingLeaderboard_ = false;
    bool showingAchievements_ = false;
    bool orientationChanged_ = false;
    bool viewLoaded_ = false;
    lang::Ptr<platform::GameCenterViewController> leaderboardController_;
    lang::Ptr<platform::GameCenterViewController> achievements_;
    int observer_ = 0;  // the local player's observer id, 0 while not observing
};

}  // namespace services

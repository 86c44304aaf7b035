// Stand-in for the system's Game Center view (leaderboards or achievements). It
// keeps the state the real view has (view state, leaderboard, time scope) and is
// closed by a test, or by the demo, through close(), as the player would close it.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace platform {

class GameCenterViewController;

// Told when the player closes the view; not owned by the controller.
class GameCenterControllerDelegate {
public:
    virtual void gameCenterViewControllerDidFinish(GameCenterViewController* controller) = 0;

protected:
    ~GameCenterControllerDelegate() = default;
};

class GameCenterViewController : public ViewController {
public:
    enum ViewState { STATE_DEFAULT = -1, STATE_LEADERBOARDS = 0, STATE_ACHIEVEMENTS = 1 };
    enum TimeScope { SCOPE_TODAY = 0, SCOPE_WEEK = 1, SCOPE_ALL_TIME = 2 };

    static constexpr const char* KIND = "GameCenterViewController";

    // A new controller, or null when the service cannot make one (setAvailable(false)).
    static lang::Ptr<GameCenterViewController> create();
    // Whether create() succeeds; true by default (tests turn it off).
    static void setAvailable(bool available);
    static bool isAvailable();

    int viewState() const { return viewState_; }
    void setViewState(int state) { viewState_ = state; }
    // Empty: no leaderboard selected.
    const std::string& leaderboardIdentifier() const { return leaderboard_; }
    void setLeaderboardIdentifier(const std::string& id) { leaderboard_ = id; }
    int leaderboardTimeScope() const { return timeScope_; }
    void setLeaderboardTimeScope(int scope) { timeScope_ = scope; }
    void setGameCenterDelegate(GameCenterControllerDelegate* delegate) { delegate_ = delegate; }

    // The transform of the controller's view, a rotation in radians (0 until
    // set), and every rotation set since the controller was made, in order.
    float viewRotation() const { return rotations_.empty() ? 0.0f : rotations_.back(); }
    void setViewRotation(float radians) { rotations_.push_back(radians); }
    const std::vector<float>& viewRotations() const { return rotations_; }

    // The player's choices inside the open view (tests): a leaderboard and a scope.
    void selectLeaderboard(const std::string& id, int scope);
    // The player closes the view: the delegate, if any, is told.
    void close();

private:
    GameCenterViewController() : ViewController(KIND) {}

    int viewState_ = STATE_DEFAULT;
    std::string leaderboard_;
    int timeScope_ = SCOPE_ALL_TIME;
    GameCenterControllerDelegate* delegate_ = nullptr;
    std::vector<float> rotations_;
};

}  // namespace platform

// The Game Center glue's view controller.
#include <GameLua/services/GameCenterSessionDelegate.h>

#include <cmath>
#include <cstdlib>

#include <GameLua/GameLua.h>
#include <GameLua/services/GameKitGameCenter.h>
#include <alerts/AlertPresenter.h>
#include <device/DeviceProfile.h>
#include <lang/Log.h>
#include <pf/AppVersion.h>
#include <ui/Window.h>

namespace services {
namespace {

const char* const TAG = "GameCenter";
const char* const SOURCE = "source/GameLua/services/GameCenterSessionDelegate.cpp";
const float PI = 3.14159265358979f;

// True when the running system's version is lower than the given one; an equal version gives
// false.
bool systemBelow(const char* version) { return pf::compareVersions(platform::currentDevice().systemVersion, version) < 0; }

}  // namespace

GameCenterSessionDelegate& GameCenterSessionDelegate::shared() {
    // Lives for the whole process; never destroyed.
    static lang::Ptr<GameCenterSessionDelegate>* instance =
        new lang::Ptr<GameCenterSessionDelegate>(new GameCenterSessionDelegate());
    return **instance;
}

GameCenterSessionDelegate::GameCenterSessionDelegate() : ViewController(KIND) {}

// Detaching with null also puts the orientation back to 1, so a newly attached glue does not
// inherit the last one's turn. The pointer is not owned: detach before the glue is destroyed,
// since later notices and errors go through it.
void GameCenterSessionDelegate::setGameCenter(GameKitGameCenter* gc) {
    gc_ = gc;
    orientation_ = 1;
}

void GameCenterSessionDelegate::registerForAuthenticationNotification() {
    // A second registration would overwrite the only stored id, leaving the first observer
    // impossible to remove and each change reported twice.
    if (observer_) return;
    observer_ = platform::LocalPlayer::localPlayer().addAuthenticationObserver([this] { authenticationChanged(); });
}

void GameCenterSessionDelegate::removeAuthenticationNotification() {
    if (!observer_) return;
    platform::LocalPlayer::localPlayer().removeAuthenticationObserver(observer_);
    // Zero is what lets a later registration pass its guard.
    observer_ = 0;
}

void GameCenterSessionDelegate::authenticationChanged() {
    // A notice may arrive after the glue was detached or while it has no game; it is then dropped.
    if (!gc_ || !gc_->game()) return;
    GameLua* game = gc_->game();
    platform::LocalPlayer& player = platform::LocalPlayer::localPlayer();
    if (player.isAuthenticated()) {
        const std::string id = player.playerID(), alias = player.alias();
        // An authenticated player without an id or alias counts as neither enabled nor disabled:
        // the game hears nothing, not even that the initialisation finished.
        if (id.empty() || alias.empty()) return;
        // The state goes out before the finish notice, here as in the other branch, so the game
        // knows the result when initialisation ends.
        game->onGameCenterEnabled(gc_, id, alias);
        game->onGameCenterInitFinished();
    } else {
        game->onGameCenterDisabled();
        game->onGameCenterInitFinished();
    }
}

void GameCenterSessionDelegate::authenticateLocalPlayer() {
    // The handler captures nothing, so it does not depend on the attached glue. It reports no
    // success: that reaches the game through the observer and authenticationChanged().
    platform::LocalPlayer::localPlayer().setAuthenticateHandler(
        [](const lang::Ptr<platform::ViewController>& loginView, const std::optional<platform::GameKitError>& error) {
            if (loginView) {
                if (platform::ViewController* root = platform::Window::keyRootViewController())
                    root->presentViewController(loginView, true);
            } else if (error) {
                lang::log::log(TAG, SOURCE, "authenticateLocalPlayer", __LINE__, lang::log::ERROR,
                               "authenticateLocalPlayer ERROR %s\n", error->message.c_str());
            }
        });
}

void GameCenterSessionDelegate::loadView() {
    // Every presentation comes through here; the guard keeps one host view instead of replacing it
    // each time.
    if (viewLoaded_) return;
    viewLoaded_ = true;
    setView(lang::Ptr<platform::View>(new platform::View()));
    if (platform::ViewController* root = platform::Window::keyRootViewController()) root->view()->addSubview(view());
}

bool GameCenterSessionDelegate::present(const lang::Ptr<platform::GameCenterViewController>& controller,
                                        bool leaderboard) {
    loadView();
    controller->setGameCenterDelegate(this);
    controller->setViewState(leaderboard ? platform::GameCenterViewController::STATE_LEADERBOARDS
                                         : platform::GameCenterViewController::STATE_ACHIEVEMENTS);
    // Refused while another view shows: the new one is dropped, the shown one stays.
    if (!presentViewController(controller, true)) return false;
    // A new view starts with no turns counted; setOrientationType() flips this from here on.
    orientationChanged_ = false;
    // Orientation 1 gives -3 * PI / 2, about -4.71 rad or -270 degrees; any other value gives
    // +270. From 5.0 on no rotation is set here.
    if (systemBelow("5.0")) controller->setViewRotation(orientation_ == 1 ? -3 * PI / 2 : 3 * PI / 2);
    return true;
}

void GameCenterSessionDelegate::showLeaderboard() {
    lang::Ptr<platform::GameCenterViewController> controller = platform::GameCenterViewController::create();
    // The members change only after a successful presentation, so a refused request leaves the
    // record of the view already showing intact.
    if (!controller || !present(controller, true)) return;
    leaderboardController_ = controller;
    showingLeaderboard_ = true;
}

void GameCenterSessionDelegate::showAchievements() {
    lang::Ptr<platform::GameCenterViewController> controller = platform::GameCenterViewController::create();
    if (!controller || !present(controller, false)) return;
    achievements_ = controller;
    showingAchievements_ = true;
}

void GameCenterSessionDelegate::setOrientationType(int type) {
    // Kept even when nothing shows, because present() reads it for the next view.
    orientation_ = type;
    if (!showingLeaderboard_ && !showingAchievements_) return;
    platform::GameCenterViewController* shown =
        showingLeaderboard_ ? leaderboardController_.get() : achievements_.get();
    // The platform animates this turn (0.2 s from the current state); the model keeps the end.
    if (shown) shown->setViewRotation((type == 1 ? -1.5f : 1.5f) * PI);
    // This counts turns by parity and does not compare types: one call while a view shows makes it
    // true, a second makes it false again, and finish() then skips its rotation.
    orientationChanged_ = !orientationChanged_;
}

// Both parameters refer to the members themselves, so clearing them here ends the shown state. The
// local copy keeps the controller alive until the return, as it may be the caller of this very
// callback.
void GameCenterSessionDelegate::finish(lang::Ptr<platform::GameCenterViewController>& controller, bool& showing) {
    // Dismissals of the presentation model end at once, so none is ever still
    // under way here.
    lang::Ptr<platform::GameCenterViewController> keep = controller;
    // Only this controller is dismissed; another view presented meanwhile stays.
    if (presentedViewController() == controller.get()) dismissViewController(true);
    if (orientationChanged_ && controller) controller->setViewRotation(-PI);
    // A controller still held elsewhere can no longer report back here.
    if (controller) controller->setGameCenterDelegate(nullptr);
    controller = nullptr;
    showing = false;
}

void GameCenterSessionDelegate::leaderboardViewControllerDidFinish(platform::GameCenterViewController*) {
    finish(leaderboardController_, showingLeaderboard_);
}

void GameCenterSessionDelegate::achievementViewControllerDidFinish(platform::GameCenterViewController*) {
    finish(achievements_, showingAchievements_);
}

void GameCenterSessionDelegate::gameCenterViewControllerDidFinish(platform::GameCenterViewController* controller) {
    // The null check matters: a null argument would equal an empty leaderboardController_. A
    // controller that matches neither member is ignored.
    if (controller && controller == leaderboardController_.get())
        leaderboardViewControllerDidFinish(controller);
    else if (controller && controller == achievements_.get())
        achievementViewControllerDidFinish(controller);
}

void GameCenterSessionDelegate::showAlert(const platform::GameKitError& error, bool allow) {
    std::string text;
    if (error.domain == platform::GameKitError::ERROR_DOMAIN) {
        // Handled before allow is looked at, so the game learns of a missing Game Center even when
        // alerts are off; observing stops as well.
        if (error.code == platform::GameKitError::NOT_SUPPORTED) {
            removeAuthenticationNotification();
            if (gc_ && gc_->game()) gc_->game()->onGameCenterUnavailable();
            return;
        }
        if (error.code == platform::GameKitError::CANCELLED) return;
        if (!allow || error.code == platform::GameKitError::AUTHENTICATION_IN_PROGRESS) return;
        if (error.message.empty()) return;
        text = error.message;
    } else {
        if (!allow || error.message.empty()) return;
        // For other domains the message is shown only if userInfo carries a localized description;
        // otherwise the fixed text replaces it.
        text = error.userInfo.count("NSLocalizedDescription") ? error.message
                                                               : "Error occured, when accessing Game Center.";
    }
    platform::alertPresenter().present(platform::Alert{text, "", {"OK"}, nullptr});
}

void GameCenterSessionDelegate::resetForTesting() {
    removeAuthenticationNotification();
    if (presentedViewController()) dismissViewController(false);
    gc_ = nullptr;
    orientation_ = 1;
    showingLeaderboard_ = showingAchievements_ = orientationChanged_ = false;
    leaderboardController_ = nullptr;
    achievements_ = nullptr;
    // The view is touched only if it was loaded; clearing the flag makes the next presentation
    // build and attach a new one.
    if (viewLoaded_) view()->removeFromSuperview();
    viewLoaded_ = false;
}

}  // namespace services

// The Game Center view over the root view controller, and the Game Center switch.
#include <pf/GameCenterDelegate.h>

#include <ui/Window.h>

namespace pf {

// Presents a Game Center view and acts as its delegate until it finishes, carrying the leaderboard
// and time scope from one view to the next. showGCView copies both into a new controller, and the
// finish callback copies them back. The listener is told of the opening and the closing.
bool isGameCenterEnabled() { return true; }

GameCenterDelegate::GameCenterDelegate(GameCenterListener* listener) : listener_(listener) {}

GameCenterDelegate::~GameCenterDelegate() {
    if (open_) open_->setGameCenterDelegate(nullptr);
}

platform::ViewController* GameCenterDelegate::appViewController() { return platform::Window::keyRootViewController(); }

void GameCenterDelegate::showGCView(int viewState) {
    lang::Ptr<platform::GameCenterViewController> controller = platform::GameCenterViewController::create();
    if (!controller) return;
    // Called before the fields below are read, so a category or time scope the listener sets here
    // still applies to this view.
    if (listener_) listener_->onGameCenterViewShown();
    controller->setLeaderboardIdentifier(category_);
    controller->setLeaderboardTimeScope(timeScope_);
    controller->setGameCenterDelegate(this);
    controller->setViewState(viewState);
    // open_ tracks a single view, so an earlier one is disconnected before its reference is lost.
    if (open_) open_->setGameCenterDelegate(nullptr);
    open_ = controller;
    if (platform::ViewController* root = appViewController()) root->presentViewController(controller, true);
}

void GameCenterDelegate::gameCenterViewControllerDidFinish(platform::GameCenterViewController* controller) {
    if (platform::ViewController* root = appViewController()) root->dismissViewController(true);
    controller->setGameCenterDelegate(nullptr);
    if (open_.get() == controller) open_ = nullptr;
    category_ = controller->leaderboardIdentifier();
    timeScope_ = controller->leaderboardTimeScope();
    if (listener_) listener_->onGameCenterViewClosed();
}

}  // namespace pf

// The Game Center view stand-in.
#include <gamekit/GameCenterViewController.h>

namespace platform {
namespace {

bool g_available = true;

}  // namespace

lang::Ptr<GameCenterViewController> GameCenterViewController::create() {
    if (!g_available) return nullptr;
    return lang::Ptr<GameCenterViewController>(new GameCenterViewController());
}

void GameCenterViewController::setAvailable(bool available) { g_available = available; }

bool GameCenterViewController::isAvailable() { return g_available; }

void GameCenterViewController::selectLeaderboard(const std::string& id, int scope) {
    leaderboard_ = id;
    timeScope_ = scope;
}

void GameCenterViewController::close() {
    // The delegate usually dismisses this controller, which may drop the last
    // reference held elsewhere: keep it alive for the call.
    lang::Ptr<GameCenterViewController> self(this);
    if (delegate_) delegate_->gameCenterViewControllerDidFinish(this);
}

}  // namespace platform

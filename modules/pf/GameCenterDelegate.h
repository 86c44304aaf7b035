// Presents the Game Center view (leaderboards or achievements) over the key
// window's root view controller and remembers the leaderboard and time scope the
// player last looked at, so the next view opens there. Main thread.
#pragma once

#include <string>

#include <gamekit/GameCenterViewController.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/GameCenterListener.h>

namespace pf {

class GameCenterDelegate : public lang::Object, private platform::GameCenterControllerDelegate {
public:
    // listener: not owned, may be null. Category empty, time scope all time.
    explicit GameCenterDelegate(GameCenterListener* listener);
    ~GameCenterDelegate() override;

    void showLeaderboard() { showGCView(platform::GameCenterViewController::STATE_LEADERBOARDS); }
    void showAchievements() { showGCView(platform::GameCenterViewController::STATE_ACHIEVEMENTS); }
    void showGCView(int viewState);

    // The leaderboard to show; "" for none.
    const std::string& category() const { return category_; }
    void setCategory(const std::string& category) { category_ = category; }
    int timeScope() const { return timeScope_; }
    void setTimeScope(int scope) { timeScope_ = scope; }

    static platform::ViewController* appViewController();

private:
    void gameCenterViewControllerDidFinish(platform::GameCenterViewController* controller) override;

    GameCenterListener* listener_;
    // The view on screen, disconnected when this delegate dies first.
    lang::Ptr<platform::GameCenterViewController> open_;
    std::string category_;
    int timeScope_ = platform::GameCenterViewController::SCOPE_ALL_TIME;
};

}  // namespace pf

// The process-wide GameKit stand-ins the Game Center tests set up and clear:
// the local player, the Game Center data, the session delegate, the alerts,
// and a key window to present from.
#pragma once

#include <GameLua/services/GameCenterSessionDelegate.h>
#include <alerts/HeadlessAlertQueue.h>
#include <gamekit/GameCenterData.h>
#include <gamekit/LocalPlayer.h>
#include <lang/Ptr.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace gameluatest {

// Every stand-in back to its first state: no player, no data, no session, no alert.
inline void resetGameKitStandIns() {
    platform::LocalPlayer::localPlayer().reset();
    platform::GameCenterData::shared().reset();
    services::GameCenterSessionDelegate::shared().resetForTesting();
    platform::HeadlessAlertQueue::instance().clear();
}

// A 768 x 1024 window with a root view controller, made key and visible.
inline lang::Ptr<platform::Window> makeKeyWindow() {
    lang::Ptr<platform::Window> window(new platform::Window(platform::Rect{0, 0, 768, 1024}));
    window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("Root")));
    window->makeKeyAndVisible();
    return window;
}

// At a test's end: the session and the alerts go before the window they may
// present in, then the player and the data.
inline void releaseGameKitStandIns(lang::Ptr<platform::Window>& window) {
    services::GameCenterSessionDelegate::shared().resetForTesting();
    platform::HeadlessAlertQueue::instance().clear();
    window = nullptr;
    platform::LocalPlayer::localPlayer().reset();
    platform::GameCenterData::shared().reset();
}

}  // namespace gameluatest

// Shared fixture of the pf tests: a fresh application-data folder, every
// process-wide service back at its defaults, the launcher behind a recorder, and
// the default event processor drained at the end.
#pragma once

#include <gtest/gtest.h>

#include <defaults/UserDefaults.h>
#include <device/DeviceProfile.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>
#include <mail/MailComposeViewController.h>
#include <notifications/LocalNotificationCenter.h>
#include <notifications/RemoteNotificationCenter.h>
#include <pf/RemoteNotifications.h>
#include <pf/StoreSettings.h>
#include <storekit/StoreProductViewController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace pftest {

// Gives each test its own application-data folder and resets the shared services both before and
// after it. Work posted to the default event processor runs only when pumped, and pump makes two
// passes so that an event queued by a handler in the first still gets its turn. A fixture that
// overrides SetUp or TearDown has to call the base version, and a test that needs something to
// present over must call showWindow first.
inline void pump() {
    lang::event::EventProcessor::getDefault().process(0);
    lang::event::EventProcessor::getDefault().process(0);
}

struct PfTest : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        io::setBundlePath(dir.path + "/bundle/");
        // Resetting here as well as in TearDown covers state left behind by tests that do not use
        // this fixture.
        resetServices();
        platform::UrlLauncher::setRecorder(&launched);
    }
    void TearDown() override {
        // Runs first, while the recorder is attached and the test's service state is still in
        // place; otherwise leftover events would run in a later test.
        pump();
        // The launcher holds a pointer to a member of this fixture, so it has to be detached
        // before the fixture is destroyed.
        platform::UrlLauncher::setRecorder(nullptr);
        resetServices();
    }
    static void resetServices() {
        platform::UserDefaults::standard().reset();
        platform::LocalNotificationCenter::shared().reset();
        platform::RemoteNotificationCenter::shared().reset();
        pf::RemoteNotifications::resetRelayForTesting();
        platform::StoreProductViewController::resetScript();
        platform::MailComposeViewController::setMailAvailable(false);
        platform::UrlLauncher::clearOpenableURLs();
        platform::clearPresentationRecords();
        // Tests start as a tablet; one that needs a phone or another system version sets its
        // profile after SetUp.
        platform::setCurrentDevice(platform::DeviceProfile::tablet());
        pf::StoreSettings::setCurrent(pf::StoreSettings());
    }
    // A key window whose root controller services present over.
    void showWindow() {
        window = new platform::Window(platform::Rect{0, 0, 768, 1024});
        root = new platform::ViewController("Root");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    iotest::TempDir dir;
    // Declared after the folder, so it is destroyed before the folder is.
    iotest::FolderGuard folders;
    platform::UrlLauncher::Recorder launched;
    lang::Ptr<platform::Window> window;
    // Null until showWindow is called.
    lang::Ptr<platform::ViewController> root;
};

}  // namespace pftest

// The account tests' world: a bundle folder holding the screens' layout files (and
// a ".strings" table when a test writes one), the device profile and language of
// the case, manual boot and wall clocks, the URL recorder and a key window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include <account/SUtils.h>
#include <core/Application.h>
#include <device/DeviceProfile.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace accounttest {

// 2027-01-01 12:00 UTC: 1 January in every time zone from UTC-11 to UTC+11.
constexpr double NEW_YEARS_DAY_2027 = 1798804800.0;

class AccountFixture : public ::testing::Test {
protected:
    AccountFixture() : savedDevice_(platform::currentDevice()), wall_(NEW_YEARS_DAY_2027), clock_(1000000) {
        const char* old = std::getenv("LANGUAGE");
        hadLanguage_ = old != nullptr;
        if (old) oldLanguage_ = old;
        io::setBundlePath(bundle_.path + "/");
        copyLayouts();
        useLanguage("en");
        platform::setCurrentDevice(platform::DeviceProfile::phone());
        platform::UrlLauncher::setRecorder(&urls_);
        lang::event::processEvents();  // first pump of the manual clock: step 0
    }
    ~AccountFixture() override {
        platform::UrlLauncher::setRecorder(nullptr);
        platform::setCurrentDevice(savedDevice_);
        if (hadLanguage_) setenv("LANGUAGE", oldLanguage_.c_str(), 1);
        else unsetenv("LANGUAGE");
        qvs::Application::resetLanguageBundle();
    }

    void useLanguage(const char* language) {
        setenv("LANGUAGE", language, 1);
        qvs::Application::resetLanguageBundle();
    }

    // Writes zimbudata/<folder>.lproj/Localizable.strings into the bundle.
    void writeStrings(const std::string& folder, const std::string& text) {
        mkdir((bundle_ / "zimbudata").c_str(), 0755);
        mkdir((bundle_ / ("zimbudata/" + folder + ".lproj")).c_str(), 0755);
        iotest::writeFile(bundle_ / ("zimbudata/" + folder + ".lproj/Localizable.strings"), text);
        qvs::Application::resetLanguageBundle();
    }

    // A key window of the phone's landscape size with a root controller.
    void makeWindow() {
        platform::Rect bounds;
        bounds.width = 568;
        bounds.height = 320;
        window_ = lang::Ptr<platform::Window>(new platform::Window(bounds));
        window_->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("Root")));
        window_->makeKeyAndVisible();
    }

    // Pumps the default processor through the manual clock, frameMillis a frame.
    void pumpSeconds(double seconds, int frameMillis = 100) {
        for (int frames = static_cast<int>(seconds * 1000 / frameMillis + 0.5); frames > 0; --frames) {
            clock_.advanceMillis(frameMillis);
            lang::event::processEvents();
        }
    }

    // The centre of view in the coordinates of screen.
    static void centreOf(const platform::View& view, const platform::View& screen, float& x, float& y) {
        const platform::Rect r = qvs::account::SUtils::frameIn(view, &screen);
        x = r.x + r.width / 2;
        y = r.y + r.height / 2;
    }

    iotest::TempDir bundle_;
    iotest::FolderGuard folders_;
    platform::DeviceProfile savedDevice_;
    lang::clock::ManualWallClock wall_;
    lang::clock::ManualClock clock_;
    platform::UrlLauncher::Recorder urls_;
    lang::Ptr<platform::Window> window_;
    bool hadLanguage_ = false;
    std::string oldLanguage_;

private:
    void copyLayouts() {
        const std::string from = std::string(PLUMORA_SOURCE_DIR) + "/cloud/account/layouts";
        DIR* d = opendir(from.c_str());
        ASSERT_NE(d, nullptr) << from;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
                iotest::writeFile(bundle_ / name, iotest::readFile(from + "/" + name));
        }
        closedir(d);
    }
};

}  // namespace accounttest

// Shared fixture of the framework tests: a headless host that records what the
// delegate asks of it, the game's hooks routed to per-test functions, a recording
// application object, and clean process-wide state (folders in a temporary
// directory, the tablet profile, the notification stand-ins and relays).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <device/DeviceProfile.h>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/LaunchOptions.h>
#include <framework/headless/HeadlessHost.h>
#include <io/test/TempDir.h>

namespace fwtest {

// One line per observed call, in order ("host.createWindow 768x1024", "app.init", ...).
std::vector<std::string>& journal();
void note(const std::string& line);
// Index of the first entry starting with prefix; -1 when none.
int indexOf(const std::string& prefix);
bool has(const std::string& prefix);

class RecordingHost : public framework::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    void createWindow(int w, int h) override;
    void showWindow() override;
    void destroyWindow() override;
    bool createGLContext(int bits, bool depth) override;
    void destroyGLContext() override;
};

class RecordingApp : public framework::App {
public:
    RecordingApp(framework::OSInterface* os, gr::Context* context);
    ~RecordingApp() override;
    void init() override;
    void update(gr::Context* context, int flags, float dt) override;
    void keyDown(framework::KeyType key) override;
    void keyUp(framework::KeyType key) override;
    void mouseMove(int x, int y) override;
    void orientationChanged() override;
    void resolutionChanged() override;
    void activate(bool active) override;
    bool activateAudio(bool active) override;
    void openedFromApplication(const std::string& source) override;
    void loadFromURL(const std::string& url) override;

    gr::Context* context;
    std::vector<float> steps;  // dt of every update
    std::function<void()> onUpdate;
};

// The game's hooks as the tests set them; reset before each test.
struct Hooks {
    std::function<void(framework::App::Configuration&, framework::OSInterface*)> configure;
    std::function<framework::App*(framework::OSInterface*, gr::Context*)> create;
    std::function<bool(const framework::LaunchOptions&)> launchOptions;
};
Hooks& hooks();
// By default: renderer {1}, nothing else.
void defaultConfigure(framework::App::Configuration& config);

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the host and the delegate (once) and runs the launch.
    void launch(const framework::LaunchOptions& options = framework::LaunchOptions());
    void makeDelegate();
    // Launch, then become active, as the platform does at start.
    void launchActive();
    // One display refresh after advancing the host's clock.
    void frame();
    RecordingApp* app() const;

    iotest::TempDir dir;
    iotest::FolderGuard folders;
    framework::HeadlessHost::Options hostOptions;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<framework::AppController> controller;

private:
    std::string savedData_, savedCache_;
    bool hadData_ = false, hadCache_ = false;
};

}  // namespace fwtest

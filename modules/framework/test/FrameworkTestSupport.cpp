/*
 * Routes the game's hooks, the host's calls and the application's callbacks into one process-wide
 * journal, so that tests can check what happened and in what order. The hook functions first note
 * their call and then use the per-test function if one is set, or a default. The recording classes
 * note a call before passing it to their base class, where they pass it on. SetUp brings shared
 * state to a known start and points the data folders into a temporary directory; the launch
 * helpers then create host and controller on demand, and TearDown takes everything down in reverse
 * dependency.
 */
#include "FrameworkTestSupport.h"

#include <cstdlib>
#include <sstream>

#include <framework/DisplayLink.h>
#include <framework/ExitHook.h>
#include <framework/GameController.h>
#include <framework/GameHooks.h>
#include <notifications/LocalNotificationCenter.h>
#include <notifications/RemoteNotificationCenter.h>
#include <pf/RemoteNotifications.h>

// The game's hooks of the framework test program.
namespace framework {

// A test's function replaces the default instead of adding to it, so it has to fill the renderer
// list itself or call defaultConfigure.
void configureApp(App::Configuration& config, OSInterface* os) {
    fwtest::note("game.configureApp");
    if (fwtest::hooks().configure)
        fwtest::hooks().configure(config, os);
    else
        fwtest::defaultConfigure(config);
}

// A test may supply another application class, but app() finds it only if it derives from
// RecordingApp.
App* createApp(OSInterface* os, gr::Context* context) {
    fwtest::note("game.createApp");
    if (fwtest::hooks().create) return fwtest::hooks().create(os, context);
    return new fwtest::RecordingApp(os, context);
}

// Without a test function the launch options count as not handled.
bool handleAppSpecificLaunchingOptions(const LaunchOptions& options) {
    fwtest::note("game.launchOptions");
    return fwtest::hooks().launchOptions ? fwtest::hooks().launchOptions(options) : false;
}

}  // namespace framework

namespace fwtest {

std::vector<std::string>& journal() {
    // A function-local static is built on first use and gives callers the same vector throughout,
    // so references from journal() stay valid.
    static std::vector<std::string> lines;
    return lines;
}

void note(const std::string& line) { journal().push_back(line); }

int indexOf(const std::string& prefix) {
    const std::vector<std::string>& j = journal();
    for (size_t i = 0; i < j.size(); ++i) {
        // A line shorter than the prefix simply does not match, since compare stops at the end of
        // the line.
        if (j[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool has(const std::string& prefix) { return indexOf(prefix) >= 0; }

void RecordingHost::createWindow(int w, int h) {
    // Noted before the base call, so the entry stands ahead of whatever that call sets off.
    note("host.createWindow " + std::to_string(w) + "x" + std::to_string(h));
    HeadlessHost::createWindow(w, h);
}

void RecordingHost::showWindow() {
    note("host.showWindow");
    HeadlessHost::showWindow();
}

void RecordingHost::destroyWindow() {
    note("host.destroyWindow");
    HeadlessHost::destroyWindow();
}

bool RecordingHost::createGLContext(int bits, bool depth) {
    note("host.createGLContext " + std::to_string(bits) + (depth ? " depth" : ""));
    return HeadlessHost::createGLContext(bits, depth);
}

void RecordingHost::destroyGLContext() {
    // A call made when no context is current and none was made leaves no entry, so the journal
    // shows the teardown of a real context.
    if (isCurrent() || glContextsMade()) note("host.destroyGLContext");
    HeadlessHost::destroyGLContext();
}

RecordingApp::RecordingApp(framework::OSInterface* os, gr::Context* c) : App(os, ""), context(c) {
    note("app.construct");
}

RecordingApp::~RecordingApp() { note("app.destroy"); }

void RecordingApp::init() { note("app.init"); }

void RecordingApp::update(gr::Context* c, int flags, float dt) {
    // The stream prints dt with its default of six significant digits, so exact checks use steps
    // instead of the journal text.
    std::ostringstream s;
    s << "app.update " << flags << " " << dt << (c == context ? "" : " other-context");
    note(s.str());
    steps.push_back(dt);
    // Runs last, so that the entry and the step are already recorded when a test's function throws
    // or stops the loop.
    if (onUpdate) onUpdate();
}

void RecordingApp::keyDown(framework::KeyType key) { note("app.keyDown " + std::to_string(key)); }
void RecordingApp::keyUp(framework::KeyType key) { note("app.keyUp " + std::to_string(key)); }
void RecordingApp::mouseMove(int x, int y) {
    note("app.mouseMove " + std::to_string(x) + "," + std::to_string(y));
}
void RecordingApp::orientationChanged() { note("app.orientationChanged"); }
void RecordingApp::resolutionChanged() { note("app.resolutionChanged"); }
void RecordingApp::activate(bool active) {
    note(std::string("app.activate ") + (active ? "1" : "0"));
    App::activate(active);
}
// Records the call and returns false without going to the base class, unlike activate above.
bool RecordingApp::activateAudio(bool active) {
    note(std::string("app.activateAudio ") + (active ? "1" : "0"));
    return false;
}
void RecordingApp::openedFromApplication(const std::string& source) { note("app.openedFrom " + source); }
void RecordingApp::loadFromURL(const std::string& url) { note("app.loadFromURL " + url); }

Hooks& hooks() {
    static Hooks h;
    return h;
}

void defaultConfigure(framework::App::Configuration& config) { config.renderer.push_back(gr::Context::PLATFORM_GLES2); }

namespace {
// The flag is kept apart from the text because a variable set to an empty string differs from one
// that is not set, and restoreEnv has to bring back either state.
void keepEnv(const char* name, std::string& saved, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (v) saved = v;
}
void restoreEnv(const char* name, const std::string& saved, bool had) {
    if (had)
        setenv(name, saved.c_str(), 1);
    else
        unsetenv(name);
}
}  // namespace

void FrameworkTest::SetUp() {
    // The old values must be read before the lines below overwrite them.
    keepEnv("XDG_DATA_HOME", savedData_, hadData_);
    keepEnv("XDG_CACHE_HOME", savedCache_, hadCache_);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    journal().clear();
    // Drops functions left by an earlier test, which may refer to locals that no longer exist.
    hooks() = Hooks();
    platform::setCurrentDevice(platform::DeviceProfile::tablet());
    io::setAppDataPath(dir.path + "/");
    platform::LocalNotificationCenter::shared().reset();
    platform::RemoteNotificationCenter::shared().reset();
    pf::RemoteNotifications::resetRelayForTesting();
    framework::GameControllerCenter::shared().reset();
}

// The controller was constructed on *host, so it goes first, then the application, and the host
// last. The environment comes back at the end, once nothing from the test is running.
void FrameworkTest::TearDown() {
    controller.reset();
    framework::App::destroyInstance();
    host.reset();
    framework::setExitHook(framework::ExitHook());
    platform::LocalNotificationCenter::shared().reset();
    platform::RemoteNotificationCenter::shared().reset();
    pf::RemoteNotifications::resetRelayForTesting();
    framework::GameControllerCenter::shared().reset();
    platform::setCurrentDevice(platform::DeviceProfile::tablet());
    restoreEnv("XDG_DATA_HOME", savedData_, hadData_);
    restoreEnv("XDG_CACHE_HOME", savedCache_, hadCache_);
}

// Creates what is absent and keeps what is there. A test can therefore prepare the host before
// launching, but changes to hostOptions count only until the host exists.
void FrameworkTest::makeDelegate() {
    if (!host) host.reset(new RecordingHost(hostOptions));
    if (!controller) controller.reset(new framework::AppController(*host, dir / "bundle"));
}

void FrameworkTest::launch(const framework::LaunchOptions& options) {
    makeDelegate();
    controller->didFinishLaunchingWithOptions(options);
}

void FrameworkTest::launchActive() {
    launch();
    controller->applicationDidBecomeActive();
}

// Time has to move before the links are called, or the frame would measure a step of zero.
void FrameworkTest::frame() {
    host->waitForRefresh();
    framework::RunLoop::main().displayRefresh();
}

// The cast gives null when the application is not a RecordingApp.
RecordingApp* FrameworkTest::app() const { return dynamic_cast<RecordingApp*>(framework::App::getInstance()); }

}  // namespace fwtest

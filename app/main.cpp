// The engine's main program: starts the engine as the platform does (main thread
// named, autorelease pool, stdout log listener) and hands control to the
// application loop with AppController as the delegate and the game's
// application class Plumora, on the bundle's game (the sample by default). With a
// display it runs in a window until closed; without one it runs headless for a
// bounded number of frames, fed the events of an input script when one is given,
// and writes a screenshot of the last frame.
//
//   plumora [--bundle DIR] [--frames N] [--screenshot FILE.png] [--input FILE]
//           [--device tablet|phone] [--system-version X.Y]
//           [--open-url URL [--source-app ID]] [--remote-notification JSON]
//           [--cloud-url http://HOST:PORT] [--offline]
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GameLua/services/CloudSettings.h>
#include <alerts/AlertPresenter.h>
#include <alerts/SdlAlertPresenter.h>
#include <analyticssdk/AnalyticsSdk.h>
#include <core/Application.h>
#include <device/DeviceProfile.h>
#include <framework/ApplicationMain.h>
#include <framework/sdl/SdlHost.h>
#include <lang/AutoreleasePool.h>
#include <lang/Log.h>
#include <lang/StartUp.h>
#include <lang/Thread.h>
#include <loggers/StdoutLogger.h>
#include <notifications/PayloadJSON.h>

#include "InputScript.h"
#include "Options.h"
#include "ScriptedHost.h"

#ifndef PLUMORA_DEFAULT_BUNDLE
#define PLUMORA_DEFAULT_BUNDLE "data/"
#endif

namespace {

const long HEADLESS_FRAMES = 120;
const char* const HEADLESS_SCREENSHOT = "plumora-screenshot.png";

// A window needs a display and an SDL video driver that shows one.
bool displayPresent() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")));
}

void logError(const char* what) {
    lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::ERROR, "Unhandled exception, terminating: %s",
                   what);
}

// The shipped game links the analytics SDK, which the cloud application finds
// by its class name; this program links the SDK's stand-in and names it so.
void registerAnalyticsSdk() {
    qvs::Application::registerAnalyticsSdk("FlurrySdk", [](const std::string& apiKey) {
        platform::AnalyticsSdk::startSession(apiKey);
        lang::log::log("Flurry", __FILE__, "startSession", __LINE__, lang::log::INFO,
                       "Analytics session started");
    });
}

}  // namespace

int main(int argc, char** argv) {
    lang::setCurrentThreadName("MainThread");
    lang::AutoreleasePool pool;
    lang::startUp();
    loggers::StdoutLogger logger;

    app::Options options;
    options.bundle = PLUMORA_DEFAULT_BUNDLE;
    if (!app::parseOptions(argc, argv, options)) return 2;
    registerAnalyticsSdk();

    // The game's cloud start-up reads these when it makes its cloud objects.
    services::CloudSettings cloud;
    if (!options.cloudURL.empty()) cloud.url = options.cloudURL;
    cloud.offline = options.offline;
    services::setCloudSettings(cloud);

    platform::DeviceProfile device;
    platform::DeviceProfile::byName(options.device, &device);
    device.systemVersion = options.systemVersion;
    platform::setCurrentDevice(device);

    framework::RunOptions run;
    run.bundlePath = options.bundle;
    run.launch.url = options.openURL;
    run.launch.sourceApplication = options.sourceApp;
    try {
        if (!options.remoteNotification.empty())
            run.launch.remoteNotification = platform::payloadFromJSON(options.remoteNotification);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: bad --remote-notification: %s\n", argv[0], e.what());
        return 2;
    }

    std::vector<app::InputEvent> input;
    if (!options.input.empty()) {
        std::string error;
        if (!app::readInputScript(options.input, input, error)) {
            // "FILE:LINE: what" for a line of the script, "FILE: what" otherwise.
            const bool line = !error.empty() && error[0] >= '0' && error[0] <= '9';
            std::fprintf(stderr, "%s: %s:%s%s\n", argv[0], options.input.c_str(), line ? "" : " ", error.c_str());
            return 2;
        }
    }

    const bool window = displayPresent();
    if (window && (!options.input.empty() || options.screenshotGiven)) {
        std::fprintf(stderr, "%s: --input and --screenshot need a headless run (no display)\n", argv[0]);
        return 2;
    }
    run.maxFrames = options.frames >= 0 ? options.frames : (window ? -1 : HEADLESS_FRAMES);
    const std::string screenshot = options.screenshotGiven ? options.screenshot : HEADLESS_SCREENSHOT;

    try {
        std::unique_ptr<framework::Host> host;
        // Alerts show as message boxes in a window; headless they wait in the queue.
        static platform::SdlAlertPresenter windowAlerts;
        if (window) {
            host.reset(new framework::SdlHost());
            platform::setAlertPresenter(&windowAlerts);
        } else {
            host.reset(new app::ScriptedHost(std::move(input), run.maxFrames, screenshot));
        }
        const int status = framework::runApplication(*host, run);
        platform::setAlertPresenter(nullptr);
        return status;
    } catch (const std::exception& e) {
        logError(e.what());
        return 1;
    }
}

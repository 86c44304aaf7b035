// The scene benchmark's runner: the main program's start-up of the game's
// application class on a bundle (here the bench scene's), in an SDL window, with
// two changes for measuring: no vsync and no pacing to the display's refresh
// (frames follow each other as fast as they are made), and the game core's
// frame phases timed through its timing hook. Prints one "RESULT key=value ..."
// line after the last measured frame and quits.
//
//   bench_scene [--bundle DIR]
// Environment: WARMUP (60) and FRAMES (600) frames, LAUNCH_NS (the launching
// shell's CLOCK_REALTIME in nanoseconds), TAG (copied into the result), CSV
// (a file for the per-frame figures).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#include <GameLua/services/CloudSettings.h>
#include <device/DeviceProfile.h>
#include <framework/ApplicationMain.h>
#include <framework/sdl/SdlHost.h>
#include <lang/AutoreleasePool.h>
#include <lang/StartUp.h>
#include <lang/Thread.h>
#include <loggers/StdoutLogger.h>

#include "PhaseRecorder.h"

#ifndef BENCH_SCENE_BUNDLE
#define BENCH_SCENE_BUNDLE "bundle/"
#endif

namespace {

// The window host without vsync or refresh pacing; marks the top of each frame
// and quits once the recorder has its frames.
class UnpacedHost : public framework::SdlHost {
public:
    explicit UnpacedHost(scene::PhaseRecorder& recorder) : recorder_(recorder) {}

    bool createGLContext(int colorBits, bool depth) override {
        if (!SdlHost::createGLContext(colorBits, depth)) return false;
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    void pumpEvents(framework::AppController& delegate) override {
        if (recorder_.finished()) {
            requestQuit();
            return;
        }
        recorder_.frameStart();
        SdlHost::pumpEvents(delegate);
    }

    void waitForRefresh() override {}

private:
    scene::PhaseRecorder& recorder_;
};

// A whole non-negative number from the environment, or the fallback.
long long envNumber(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return end && !*end && v >= 0 ? v : fallback;
}

std::string envText(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

}  // namespace

int main(int argc, char** argv) {
    timespec started{};
    clock_gettime(CLOCK_REALTIME, &started);
    std::string bundle = BENCH_SCENE_BUNDLE;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bundle") && i + 1 < argc) {
            bundle = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--bundle DIR]\n", argv[0]);
            return 2;
        }
    }
    if (bundle.empty() || bundle.back() != '/') bundle += '/';

    lang::setCurrentThreadName("MainThread");
    lang::AutoreleasePool pool;
    lang::startUp();
    loggers::StdoutLogger logger;

    scene::PhaseRecorder::Settings settings;
    settings.warmup = static_cast<int>(envNumber("WARMUP", 60));
    settings.frames = static_cast<int>(envNumber("FRAMES", 600));
    if (settings.frames < 1) settings.frames = 1;
    settings.launchNanos = envNumber("LAUNCH_NS", 0);
    settings.mainNanos = static_cast<long long>(started.tv_sec) * 1000000000 + started.tv_nsec;
    settings.tag = envText("TAG");
    settings.csvPath = envText("CSV");
    scene::PhaseRecorder recorder(settings);

    // The scene needs no cloud.
    services::CloudSettings cloud;
    cloud.offline = true;
    services::setCloudSettings(cloud);
    platform::DeviceProfile device;
    platform::DeviceProfile::byName("tablet", &device);
    platform::setCurrentDevice(device);

    framework::RunOptions run;
    run.bundlePath = bundle;
    try {
        UnpacedHost host(recorder);
        gamelua::FrameTimingHook::install(&recorder);
        const int status = framework::runApplication(host, run);
        gamelua::FrameTimingHook::install(nullptr);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}

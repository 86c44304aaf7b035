// The engine's main program: starts the engine the way the application delegate
// does (main thread named, autorelease pool, stdout log listener, application
// folders) and runs its frame loop, headless for a bounded number of frames.
//
//   plumora [--bundle DIR] [--frames N]
#include <io/AppFolders.h>
#include <io/DefaultFolders.h>
#include <lang/AutoreleasePool.h>
#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/StartUp.h>
#include <lang/Thread.h>
#include <loggers/StdoutLogger.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    std::string bundle = "data/";
    int frames = 60;
};

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--bundle") && i + 1 < argc) {
            o.bundle = argv[++i];
        } else if (!std::strcmp(a, "--frames") && i + 1 < argc) {
            o.frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--bundle DIR] [--frames N]\n", argv[0]);
            return false;
        }
    }
    if (!o.bundle.empty() && o.bundle.back() != '/') o.bundle += '/';
    return true;
}

const float FRAME_STEP = 1.0f / 60.0f;

}  // namespace

int main(int argc, char** argv) {
    lang::setCurrentThreadName("MainThread");
    lang::AutoreleasePool pool;
    loggers::StdoutLogger logger;
    lang::startUp();

    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    try {
        io::initDefaultFolders(options.bundle);
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::INFO,
                       "bundle %s, data %s, cache %s", io::getBundlePath().c_str(),
                       io::getAppDataPath().c_str(), io::getCachePath().c_str());
        for (int frame = 0; frame < options.frames; ++frame)
            lang::event::processEvents(FRAME_STEP);
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::INFO, "ran %d frames",
                       options.frames);
    } catch (const std::exception& e) {
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Unhandled exception, terminating: %s", e.what());
        return 1;
    }
    return 0;
}

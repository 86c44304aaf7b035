// The engine's main program: starts the engine the way the application delegate
// does (main thread named, autorelease pool, stdout log listener, application
// folders), then runs the sample headless for a bounded number of frames and
// writes a screenshot of the last one.
//
//   plumora [--bundle DIR] [--frames N] [--sprites N] [--screenshot FILE.png]
#include "DemoRun.h"

#include <io/AppFolders.h>
#include <io/DefaultFolders.h>
#include <lang/AutoreleasePool.h>
#include <lang/Log.h>
#include <lang/StartUp.h>
#include <lang/Thread.h>
#include <loggers/StdoutLogger.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef PLUMORA_DEFAULT_BUNDLE
#define PLUMORA_DEFAULT_BUNDLE "data/"
#endif

namespace {

struct Options {
    std::string bundle = PLUMORA_DEFAULT_BUNDLE;
    app::DemoOptions demo;
};

bool parseCount(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
    o.demo.screenshot = "plumora-screenshot.png";
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = hasValue;
        if (ok && !std::strcmp(a, "--bundle")) o.bundle = argv[++i];
        else if (ok && !std::strcmp(a, "--frames")) ok = parseCount(argv[++i], o.demo.frames);
        else if (ok && !std::strcmp(a, "--sprites")) ok = parseCount(argv[++i], o.demo.sprites);
        else if (ok && !std::strcmp(a, "--screenshot")) o.demo.screenshot = argv[++i];
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "usage: %s [--bundle DIR] [--frames N] [--sprites N] [--screenshot FILE.png]\n",
                         argv[0]);
            return false;
        }
    }
    if (!o.bundle.empty() && o.bundle.back() != '/') o.bundle += '/';
    return true;
}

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
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::INFO, "bundle %s, data %s, cache %s",
                       io::getBundlePath().c_str(), io::getAppDataPath().c_str(), io::getCachePath().c_str());
        app::runDemo(options.demo);
    } catch (const std::exception& e) {
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Unhandled exception, terminating: %s", e.what());
        return 1;
    }
    return 0;
}

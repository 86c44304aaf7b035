// The main program's command line.
#pragma once

#include <string>

namespace app {

struct Options {
    std::string bundle;           // the main bundle's folder, ending in "/"
    long frames = -1;             // -1: not given
    // Accepted and checked for older command lines; nothing reads it since the sample
    // became a game (no sprite swirl).
    std::string screenshot;       // empty: the mode's default
    bool screenshotGiven = false;
    std::string device = "tablet";
    std::string systemVersion = "9.0";
    std::string openURL;
    std::string sourceApp;
    std::string remoteNotification;  // JSON text; empty: none
    std::string input;            // the input script's file (headless); empty: none
    std::string cloudURL;         // http(s) base URL of the cloud; empty: the built-in one
    bool offline = false;         // no cloud requests at all
};

// False (after printing what is wrong and the usage to stderr) for an unknown
// option, a missing or bad value.
bool parseOptions(int argc, char** argv, Options& options);

}  // namespace app

// The main program's command line.
#pragma once

#include <string>

namespace app {

struct Options {
    std::string bundle;           // the main bundle's folder, ending in "/"
    long frames = -1;             // -1: not given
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
// option, a missing or bad value, or a --screenshot file that cannot be written
// (a name ending in .png, .jpg or .webp, in a folder that takes it).
bool parseOptions(int argc, char** argv, Options& options);

// Whether a file could be written at path now (an existing writable file, or a
// new one in a writable folder); false with the reason in why.
bool canWrite(const std::string& path, std::string& why);

}  // namespace app

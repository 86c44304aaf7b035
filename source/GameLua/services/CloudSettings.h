// How the program reaches the cloud: the base URL its device identity logs in at
// and the offline switch. Set once by the program's start-up (main thread) before
// the game makes its cloud objects; until then the stand-in services keep their
// scripted cloud configuration.
#pragma once

#include <string>

namespace services {

struct CloudSettings {
    // The production base URL, used when the program is given none.
    static const char* const DEFAULT_URL;

    std::string url = DEFAULT_URL;  // http(s) base URL; a trailing "/" is dropped
    bool offline = false;           // no request at all: the game plays on without the cloud
};

// Main thread, before the game starts.
void setCloudSettings(const CloudSettings& settings);
// The settings given to setCloudSettings; null when none were given.
const CloudSettings* cloudSettings();
// Forgets the settings (tests).
void clearCloudSettings();

}  // namespace services

// The platform's application loop: makes the delegate, launches it, makes it
// active, hands it an opened URL, then pumps the host's events and drives the
// display refreshes until a quit (the host's, or the end of a bounded run),
// terminates the delegate and leaves through the exit hook.
#pragma once

#include <string>

#include <framework/LaunchOptions.h>

namespace framework {

class Host;

struct RunOptions {
    std::string bundlePath;  // the main bundle's folder
    LaunchOptions launch;
    // Quit after this many display refreshes of the host (0: before the first),
    // one frame each while the application is active at the display's rate, none
    // while it is inactive; negative: run until the host quits.
    long maxFrames = -1;
};

// Returns the exit code when the exit hook returns (a test's recorder); with the
// default hook the process ends inside.
int runApplication(Host& host, const RunOptions& options);

}  // namespace framework

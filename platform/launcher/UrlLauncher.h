// Opens URLs with the desktop's opener, "xdg-open", started by posix_spawnp with
// the URL as its only argument (no shell ever sees it), and answers whether
// another application's URL can be opened: only addresses in a set that tests and
// the demo fill (empty by default). A recorder, when installed, takes every open
// request instead of the opener. Main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace platform {

class UrlLauncher {
public:
    // Receives open requests while installed; nothing is spawned then.
    struct Recorder {
        std::vector<std::string> opened;
        bool answer = true;  // what openURL answers for an accepted URL
    };

    static constexpr const char* OPENER = "xdg-open";

    // False for an empty URL, one beginning with "-" (the opener would read it as
    // an option), one with control characters, or when the opener cannot be
    // started. Refused URLs are logged and never reach the recorder.
    static bool openURL(const std::string& url);
    // True only for an address added with addOpenableURL (compared exactly).
    static bool canOpenURL(const std::string& url);

    static void addOpenableURL(const std::string& url);
    static void clearOpenableURLs();

    // recorder: not owned; null removes it.
    static void setRecorder(Recorder* recorder);

    // Whether openURL would accept the URL text.
    static bool isAcceptable(const std::string& url);
};

}  // namespace platform

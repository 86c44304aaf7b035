// Opens URLs with the desktop's opener, "xdg-open", started by posix_spawnp with
// the URL as its only argument (no shell ever sees it), and answers whether
// another application's URL can be opened. As on a phone, where a URL opens only
// through a registered handler, only http, https and mailto URLs open, plus those
// whose scheme belongs to an address registered with addOpenableURL (none by
// default; tests and the demo fill the set); file, smb, data, javascript and every
// other scheme is refused, so that an ad's link never opens a local file or share.
// A recorder, when installed, takes every accepted open request instead of the
// opener. Main thread only.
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
    // an option), one with control characters, one with no scheme or a scheme with
    // no handler (see isAcceptable), or when the opener cannot be started. Refused
    // URLs are logged and never reach the recorder.
    static bool openURL(const std::string& url);
    // True for a URL whose scheme (compared without case) is that of an address
    // added with addOpenableURL: a registered handler takes its whole scheme.
    static bool canOpenURL(const std::string& url);

    // Registers the handler of url's scheme (e.g. "game-hd://open" registers
    // "game-hd"); text with no scheme registers nothing.
    static void addOpenableURL(const std::string& url);
    static void clearOpenableURLs();

    // recorder: not owned; null removes it.
    static void setRecorder(Recorder* recorder);

    // Whether openURL would accept the URL text: no control characters, no
    // leading "-", and a scheme that is http, https, mailto or registered.
    static bool isAcceptable(const std::string& url);
    // The URL's scheme in lower case ("" when the text does not begin with one).
    static std::string schemeOf(const std::string& url);
};

}  // namespace platform

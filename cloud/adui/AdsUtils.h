// Where the full-screen ad pieces present from, and the URL helpers they share:
// the top-most controller of the key window, present and dismiss, the device's
// idiom, and the text-to-URL and query-argument readers. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace qvs {
namespace ads {

class AdsUtils {
public:
    // A URL as the ads handle it: its full text and, when the text has one, its
    // scheme (lower case, without ":").
    struct URL {
        std::string text;
        std::string scheme;
        bool isFile = false;
    };

    AdsUtils() = delete;

    // The key window's root controller; null without a key window or root.
    static platform::ViewController* getRootViewController();
    // The last controller of the chain presented from the root (the root itself
    // when it presents nothing); null without a root.
    static platform::ViewController* getCurrentViewController();
    static platform::ViewController* getPresentedViewController(platform::ViewController* controller);
    // Over getCurrentViewController; false when there is nothing to present over
    // or the model refuses it.
    static bool presentViewController(const lang::Ptr<platform::ViewController>& controller, bool animated);
    // Dismissed by the controller that presents it; false when none does.
    static bool dismissViewController(platform::ViewController* controller, bool animated);

    // The device's idiom is the pad's; read once per process and kept.
    static bool interfaceIdiomIsIpad();
    // The device profile's name is "iPhone Simulator" or "iPad Simulator".
    static bool isSimulator();

    // Nothing for a null text or one that makes no URL (characters a URL cannot
    // hold); a file URL for a text beginning with "/"; otherwise the text itself.
    static std::optional<URL> stringToURL(const char* text);
    // The query's key-value pairs (not percent-decoded, a later key wins, pieces
    // without "=" dropped); nothing when there is no "?" or nothing after it.
    static std::optional<std::map<std::string, std::string>> parseArgsFromURL(const std::string& text);
};

}  // namespace ads
}  // namespace qvs

// Helpers of the account screens: the device kind, centring a screen on a phone,
// the localised month names, and rectangle arithmetic in points.
#pragma once

#include <string>
#include <vector>

#include <ui/View.h>

namespace qvs {
namespace account {

class SUtils {
public:
    // The current device profile answers the pad idiom (a device that does not
    // answer the idiom query is a phone). Main thread.
    static bool isPad();
    // On a phone: x becomes half of (the screen's longer side minus the view's
    // width) and the frame is made integral; on a pad the frame stays.
    static void centerFrameInView(platform::View& view);
    // The twelve localised month names, January first.
    static std::vector<std::string> monthArray();

    // The smallest rectangle with whole-point edges that holds r.
    static platform::Rect integral(const platform::Rect& r);
    // view's frame in the coordinates of ancestor (its own frame when ancestor is
    // not above it).
    static platform::Rect frameIn(const platform::View& view, const platform::View* ancestor);
    static bool contains(const platform::Rect& r, float x, float y);
};

}  // namespace account
}  // namespace qvs

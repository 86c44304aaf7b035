/*
 * Stateless helpers that place account screens and list the month names; centerFrameInView builds
 * on isPad and integral.
 */
#include <account/SUtils.h>

#include <algorithm>
#include <cmath>

#include <account/AccountTexts.h>
#include <device/DeviceProfile.h>

namespace qvs {
namespace account {

bool SUtils::isPad() { return platform::currentDevice().isTablet(); }

void SUtils::centerFrameInView(platform::View& view) {
    if (isPad()) return;
    const platform::DeviceProfile& device = platform::currentDevice();
    // The longer side counts as the width however the device is held: on a 568 by 320 screen a
    // view 480 wide gets x = (568 - 480) / 2 = 44.
    const float longer = std::max(device.widthPoints(), device.heightPoints());
    platform::Rect f = view.frame();
    f.x = (longer - f.width) / 2;
    view.setFrame(integral(f));
}

std::vector<std::string> SUtils::monthArray() {
    static const char* const keys[] = {"wexel_id_month_jan", "wexel_id_month_feb", "wexel_id_month_mar",
                                       "wexel_id_month_apr", "wexel_id_month_may", "wexel_id_month_jun",
                                       "wexel_id_month_jul", "wexel_id_month_aug", "wexel_id_month_sep",
                                       "wexel_id_month_oct", "wexel_id_month_nov", "wexel_id_month_dec"};
    std::vector<std::string> names;
    for (const char* key : keys) names.push_back(AccountTexts::text(key));
    return names;
}

platform::Rect SUtils::integral(const platform::Rect& r) {
    platform::Rect out;
    out.x = std::floor(r.x);
    out.y = std::floor(r.y);
    // The far edge is rounded up before the new origin is subtracted. With x 10.5 and width 20 the
    // edge is 30.5, so the result is x 10, width 21; rounding the width alone would leave 20 and
    // cut off the edge.
    out.width = std::ceil(r.x + r.width) - out.x;
    out.height = std::ceil(r.y + r.height) - out.y;
    return out;
}

platform::Rect SUtils::frameIn(const platform::View& view, const platform::View* ancestor) {
    platform::Rect r = view.frame();
    // Adds the origin of each parent below ancestor but not ancestor's own, since the result is
    // relative to it. A null ancestor takes the walk up to the root.
    for (const platform::View* p = view.parent(); p && p != ancestor; p = p->parent()) {
        r.x += p->frame().x;
        r.y += p->frame().y;
    }
    return r;
}

bool SUtils::contains(const platform::Rect& r, float x, float y) {
    // The right and bottom edges lie outside, so a point on the border of two adjoining rectangles
    // belongs to one of them, and an empty rectangle holds no point.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace account
}  // namespace qvs

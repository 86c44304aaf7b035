/*
 * Remembers the placement named by the latest base show or hide call, for getPlacement.
 */
#include <ads/View.h>

namespace qvs {
namespace ads {

View::~View() = default;

bool View::show(const std::string& p) {
    placement = p;
    return false;
}

bool View::hide(const std::string& p) {
    placement = p;
    return false;
}

}  // namespace ads
}  // namespace qvs

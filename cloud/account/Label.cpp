#include <account/Label.h>

namespace qvs {
namespace account {

bool Label::tap() {
    if (isHidden() || !tapAction_) return false;
    std::function<void()> action = tapAction_;  // the action may replace itself
    action();
    return true;
}

}  // namespace account
}  // namespace qvs

#include <account/Button.h>

namespace qvs {
namespace account {

bool Button::press() {
    if (isHidden() || !action_) return false;
    std::function<void()> action = action_;  // the action may replace itself
    action();
    return true;
}

}  // namespace account
}  // namespace qvs

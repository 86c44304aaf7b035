#include <account/TextField.h>

namespace qvs {
namespace account {

void TextField::call(const Callback& callback) {
    if (!callback) return;
    Callback copy = callback;  // the callback may replace itself; nothing here is touched after it
    copy(*this);
}

bool TextField::becomeFirstResponder() {
    if (editing_ || isHidden()) return false;
    editing_ = true;
    call(began_);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing_) return false;
    editing_ = false;
    call(ended_);
    return true;
}

void TextField::typeText(const std::string& text) {
    text_ = text;
    call(changed_);
}

void TextField::pressReturn() { call(returned_); }

}  // namespace account
}  // namespace qvs

// Button sets and result codes of the alert boxes.
#include <pf/ZelAlertViewDelegate.h>

#include <cstdint>

#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>

namespace pf {

// Turns a pressed button's index into a result code, using the button set stored in the delegate,
// and passes it on with the stored alert box; without a listener nothing happens. resultFor and
// titlesFor must list each set in the same order, since a title's position is the index that comes
// back: "No" stands at 1 in its set, and index 1 gives RESULT_NO.
void ZelAlertViewDelegate::clickedButtonAtIndex(int index) {
    const int result = resultFor(m_buttonType, index);
    if (m_listener) m_listener->onAlertBoxButtonClicked(m_dialog, result);
}

int ZelAlertViewDelegate::resultFor(int buttonType, int index) {
    switch (buttonType) {
    case AlertBox::BUTTONS_OK_CANCEL:
        // An index other than 0 counts as the second button.
        return index == 0 ? AlertBox::RESULT_OK : AlertBox::RESULT_CANCEL;
    case AlertBox::BUTTONS_ABORT_RETRY_IGNORE:
        return index == 0 ? AlertBox::RESULT_ABORT : index == 1 ? AlertBox::RESULT_RETRY : AlertBox::RESULT_IGNORE;
    case AlertBox::BUTTONS_YES_NO:
        return index == 0 ? AlertBox::RESULT_YES : AlertBox::RESULT_NO;
    case AlertBox::BUTTONS_RETRY_CANCEL:
        return index == 0 ? AlertBox::RESULT_RETRY : AlertBox::RESULT_CANCEL;
    case AlertBox::BUTTONS_CUSTOM:
        // 32-bit wrap-around instead of signed overflow for absurd indexes.
        return static_cast<int>(static_cast<uint32_t>(AlertBox::RESULT_CUSTOM) + static_cast<uint32_t>(index));
    default:
        // BUTTONS_OK has no case of its own and lands here, as does an unknown set.
        return AlertBox::RESULT_OK;
    }
}

std::vector<std::string> ZelAlertViewDelegate::titlesFor(int buttonType, const std::vector<std::string>& custom) {
    switch (buttonType) {
    case AlertBox::BUTTONS_OK:
        return {"Ok"};
    case AlertBox::BUTTONS_OK_CANCEL:
        return {"Ok", "Cancel"};
    case AlertBox::BUTTONS_ABORT_RETRY_IGNORE:
        return {"Abort", "Retry", "Ignore"};
    case AlertBox::BUTTONS_YES_NO:
        return {"Yes", "No"};
    case AlertBox::BUTTONS_RETRY_CANCEL:
        return {"Retry", "Cancel"};
    case AlertBox::BUTTONS_CUSTOM:
        return custom;
    default:
        return {};
    }
}

}  // namespace pf

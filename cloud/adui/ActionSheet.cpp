// The action sheet and pasteboard stand-ins.
#include <adui/ActionSheet.h>
#include <adui/Pasteboard.h>

namespace qvs {
namespace ads {
namespace {

// Keeps the open sheets in one static vector, newest last, which show() appends to and press() and
// clearAll() take from.
std::vector<ActionSheet>& sheets() {
    static std::vector<ActionSheet> open;
    return open;
}

}  // namespace

void ActionSheet::show(const ActionSheet& sheet) { sheets().push_back(sheet); }

size_t ActionSheet::openCount() { return sheets().size(); }

const ActionSheet& ActionSheet::top() { return sheets().back(); }

bool ActionSheet::press(int buttonIndex) {
    if (sheets().empty()) return false;
    // The cancel button counts as one more: two buttons and a cancel accept indexes 0 to 2.
    const int count = static_cast<int>(sheets().back().buttons.size()) +
                      (sheets().back().cancelButtonIndex >= 0 ? 1 : 0);
    if (buttonIndex < 0 || buttonIndex >= count) return false;
    // Taken off the stack before the callback runs, since that may show or clear sheets itself.
    ActionSheet closed = std::move(sheets().back());
    sheets().pop_back();
    if (closed.onButton) closed.onButton(buttonIndex);
    return true;
}

void ActionSheet::clearAll() { sheets().clear(); }

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

}  // namespace ads
}  // namespace qvs

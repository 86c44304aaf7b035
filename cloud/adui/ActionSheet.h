// Stand-in for the system's action sheet: a shown sheet waits, newest on top,
// until a test presses one of its buttons or it is withdrawn. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <ui/View.h>

namespace qvs {
namespace ads {

struct ActionSheet {
    std::string title;
    // The other buttons in index order; the cancel button, when there is one,
    // comes after them (cancelButtonIndex), as the platform numbers it.
    std::vector<std::string> buttons;
    int cancelButtonIndex = -1;
    int style = 0;
    platform::Rect fromRect;  // in the presenting controller's view, in points
    bool animated = false;
    // Called with the pressed index once the sheet has closed; may be empty.
    std::function<void(int buttonIndex)> onButton;

    static void show(const ActionSheet& sheet);
    static size_t openCount();
    // The newest open sheet; openCount() > 0.
    static const ActionSheet& top();
    // Closes the newest sheet as if its button index was tapped and tells it;
    // false (nothing closed) when no sheet is open or the index is out of range.
    static bool press(int buttonIndex);
    // Drops every open sheet untold.
    static void clearAll();
};

}  // namespace ads
}  // namespace qvs

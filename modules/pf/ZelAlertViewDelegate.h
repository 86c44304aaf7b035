// Maps a pressed alert button to a pf::AlertBox result code and tells the
// listener. Holds no reference to the listener or the alert box.
#pragma once

#include <string>
#include <vector>

#include <lang/Object.h>

namespace pf {

class AlertBox;
class AlertBoxListener;

class ZelAlertViewDelegate : public lang::Object {
public:
    int m_buttonType = 0;
    AlertBoxListener* m_listener = nullptr;
    AlertBox* m_dialog = nullptr;

    // The alert's button index was pressed (0 = first).
    void clickedButtonAtIndex(int index);

    // The result code of button index of button set buttonType.
    static int resultFor(int buttonType, int index);
    // The titles of a button set, left to right; custom: the titles of set 5.
    // Empty for an unknown set and for set 5 without titles.
    static std::vector<std::string> titlesFor(int buttonType, const std::vector<std::string>& custom);
};

}  // namespace pf

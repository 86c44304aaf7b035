// Receiver of the button an alert box's user pressed.
#pragma once

#include <lang/Object.h>

namespace pf {

class AlertBox;

class AlertBoxListener : public lang::Object {
public:
    ~AlertBoxListener() override = default;
    // Main thread. dialog: the alert box that was shown; result: a
    // pf::AlertBox::Result value (8 + index for custom buttons).
    virtual void onAlertBoxButtonClicked(AlertBox* dialog, int result) = 0;
};

}  // namespace pf

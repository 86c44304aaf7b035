// Alerts in a window: SDL's modal message box, which blocks until the user
// answers. Return selects the first button, Escape the last one; a box closed
// another way reports nothing. Main thread only.
#pragma once

#include <alerts/AlertPresenter.h>

namespace platform {

class SdlAlertPresenter : public AlertPresenter {
public:
    void present(const Alert& alert) override;
};

}  // namespace platform

// A modal system alert with a title, a message and one of six button sets; the
// pressed button reaches a pf::AlertBoxListener as a result code on the main
// thread. show may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lang/Object.h>
#include <pf/AlertBoxListener.h>

namespace pf {

class AlertBoxImpl;

class AlertBox : public lang::Object {
public:
    // Button sets of show.
    enum Buttons {
        BUTTONS_OK = 0,
        BUTTONS_OK_CANCEL = 1,
        BUTTONS_ABORT_RETRY_IGNORE = 2,
        BUTTONS_YES_NO = 3,
        BUTTONS_RETRY_CANCEL = 4,
        BUTTONS_CUSTOM = 5
    };
    // Result codes; a custom button reports RESULT_CUSTOM + its index.
    enum Result {
        RESULT_OK = 1,
        RESULT_CANCEL = 2,
        RESULT_ABORT = 3,
        RESULT_RETRY = 4,
        RESULT_IGNORE = 5,
        RESULT_YES = 6,
        RESULT_NO = 7,
        RESULT_CUSTOM = 8
    };

    AlertBox();
    ~AlertBox() override;

    static bool isSupported();

    // Titles of BUTTONS_CUSTOM, left to right.
    void setButtonTitles(const std::vector<std::string>& titles);

    // title, message: UTF-8. listener: not owned, may be null (then nothing is
    // reported); the caller keeps it and this box alive until it was called. A
    // set without buttons (BUTTONS_CUSTOM without titles, an unknown set) shows a
    // single "Ok" reporting RESULT_OK, so the alert can always be closed. Off the
    // main thread the alert is posted to the main thread and show returns first.
    void show(const std::string& title, const std::string& message, int buttons, AlertBoxListener* listener);

private:
    std::unique_ptr<AlertBoxImpl> impl_;
};

}  // namespace pf

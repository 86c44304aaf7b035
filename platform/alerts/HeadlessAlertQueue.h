// The headless stand-in of the system alert: presented alerts wait in order until
// a test (or a scripted run) presses one of their buttons. Main thread only.
#pragma once

#include <cstddef>
#include <deque>

#include <alerts/AlertPresenter.h>

namespace platform {

class HeadlessAlertQueue : public AlertPresenter {
public:
    void present(const Alert& alert) override;

    size_t size() const { return alerts_.size(); }
    bool empty() const { return alerts_.empty(); }
    // The alert at position index (0: the oldest still open); index < size().
    const Alert& at(size_t index) const { return alerts_.at(index); }

    // Closes the alert at alertIndex as if its button buttonIndex was tapped, then
    // calls its onButton with that index. False (nothing closed) when either index
    // is out of range.
    bool press(size_t alertIndex, int buttonIndex);
    // Drops every open alert unanswered.
    void clear() { alerts_.clear(); }

    static HeadlessAlertQueue& instance();

private:
    std::deque<Alert> alerts_;
};

}  // namespace platform

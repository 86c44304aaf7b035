// The on-screen part every network stand-in shares: a controller of the
// network's kind presented from the key window's root view controller, opened
// at the next pump and closed, completed, after CLOSE_AFTER_SECONDS unless a
// test closes it first. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace detail {

class FullScreenAd {
public:
    static constexpr float CLOSE_AFTER_SECONDS = 5.0f;
    using Opened = std::function<void()>;
    using Closed = std::function<void(bool completed)>;

    FullScreenAd() = default;
    ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    // False (nothing shown) without a root view controller or while it presents another.
    bool present(const std::string& kind, Opened opened, Closed closed);
    // Dismisses the shown ad and reports the close once; false when nothing shows.
    bool close(bool completed);
    bool isOnScreen() const { return onScreen_; }

private:
    bool onScreen_ = false;
    Closed closed_;
    // Pending opens and closes hold it weakly: a gone ad reports nothing.
    std::shared_ptr<FullScreenAd*> self_ = std::make_shared<FullScreenAd*>(this);
    int generation_ = 0;  // a timed close of an earlier showing does not close a later one
};

// Runs fn at the pump after delay seconds.
void later(std::function<void()> fn, float delay = 0);

}  // namespace detail
}  // namespace platform

/*
 * Shows a controller over the root view controller and reports its opening and closing through
 * callbacks. present() queues the opening and a timed close; close() ends the showing for the
 * timer and for callers alike.
 */
#include <adnetworks/detail/FullScreenAd.h>

#include <lang/EventProcessor.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace platform {
namespace detail {

void later(std::function<void()> fn, float delay) {
    lang::event::EventProcessor::getDefault().enqueueFunction(0, std::move(fn), delay);
}

FullScreenAd::~FullScreenAd() {
    if (onScreen_) {
        if (ViewController* root = Window::keyRootViewController()) root->dismissViewController(false);
    }
}

bool FullScreenAd::present(const std::string& kind, Opened opened, Closed closed) {
    ViewController* root = Window::keyRootViewController();
    if (!root || onScreen_) return false;
    if (!root->presentViewController(lang::Ptr<ViewController>(new ViewController(kind)), true)) return false;
    onScreen_ = true;
    closed_ = std::move(closed);
    // The first showing gets 1, its close makes it 2 and the next showing gets 3, so the first
    // timer, still holding 1, does nothing.
    const int generation = ++generation_;
    std::weak_ptr<FullScreenAd*> weak = self_;
    later([weak, opened] {
        if (weak.lock() && opened) opened();
    });
    later(
        [weak, generation] {
            std::shared_ptr<FullScreenAd*> self = weak.lock();
            if (self && (*self)->generation_ == generation) (*self)->close(true);
        },
        CLOSE_AFTER_SECONDS);
    return true;
}

bool FullScreenAd::close(bool completed) {
    if (!onScreen_) return false;
    // State is cleared and the callback moved out before it is called, so the callback may present
    // again.
    onScreen_ = false;
    ++generation_;
    if (ViewController* root = Window::keyRootViewController()) root->dismissViewController(true);
    Closed closed = std::move(closed_);
    closed_ = nullptr;
    if (closed) closed(completed);
    return true;
}

}  // namespace detail
}  // namespace platform

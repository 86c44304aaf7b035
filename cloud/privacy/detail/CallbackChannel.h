// The privacy dialogs' deferred-callback channel: functions posted here run on
// the main thread at the next pump of the default event processor, never inside
// the posting call, and never once the channel is gone (its link is dropped, so
// queued notifications reach no listener).
#pragma once

#include <functional>

#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {
namespace detail {

class CallbackChannel {
public:
    CallbackChannel();
    ~CallbackChannel();
    CallbackChannel(const CallbackChannel&) = delete;
    CallbackChannel& operator=(const CallbackChannel&) = delete;

    // fn must not be empty (its call would raise std::bad_function_call).
    void post(std::function<void()> fn);

private:
    lang::event::Event<void(const std::function<void()>&)> event_;  // private, unnamed
    lang::Ptr<lang::event::Link> link_;                              // the only reference
};

}  // namespace detail
}  // namespace qvs

/*
 * Turns each posted function into a queued notification of the private event, whose one listener
 * does nothing but call the function it receives.
 */
#include <privacy/detail/CallbackChannel.h>

#include <lang/EventProcessor.h>

namespace qvs {
namespace detail {

CallbackChannel::CallbackChannel() {
    link_ = lang::event::EventProcessor::getDefault().doListen(event_, [](const std::function<void()>& fn) { fn(); });
}

CallbackChannel::~CallbackChannel() { link_ = nullptr; }

void CallbackChannel::post(std::function<void()> fn) {
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, event_, std::move(fn));
}

}  // namespace detail
}  // namespace qvs

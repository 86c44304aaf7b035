// GameKit answers on the main thread, at a later pump, never inside the call.
#pragma once

#include <functional>
#include <utility>

#include <lang/EventProcessor.h>

namespace platform {
namespace detail {

inline void gameKitLater(std::function<void()> fn) {
    lang::event::EventProcessor::getDefault().enqueueFunction(0, std::move(fn), 0);
}

}  // namespace detail
}  // namespace platform

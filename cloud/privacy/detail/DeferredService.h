// The dialogs' per-request services: a new service object for each request, held
// by a shared pointer whose last release does not delete it there and then (that
// may be inside one of its own callbacks) but through the main thread's "RUN"
// event at the next pump.
#pragma once

#include <functional>
#include <memory>

#include <lang/EventProcessor.h>

namespace qvs {
namespace detail {

template <class Service>
std::shared_ptr<Service> makeDeferred(Service* service) {
    // Also called by shared_ptr when its control block cannot be allocated: the
    // delete is queued all the same and std::bad_alloc propagates.
    return std::shared_ptr<Service>(service, [](Service* s) {
        std::function<void()> drop = [s] { delete s; };
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, lang::event::RUN, std::move(drop));
    });
}

}  // namespace detail
}  // namespace qvs

// The state of one HTTP task, shared by its handle, the queue's running list, the
// transport's transfer and the completion ring.
#pragma once

#include <cstdint>
#include <memory>

#include <net/HttpCallbacks.h>
#include <net/HttpResponse.h>
#include <net/Progress.h>
#include <net/detail/UrlRequest.h>

namespace net {

struct HttpTaskImpl {
    std::unique_ptr<detail::UrlRequest> request;
    // Written by the transport thread while the transfer runs; read by the queue's
    // delivery only after the task has ended.
    HttpResponse response;
    HttpCallbacks callbacks;
    Progress progress;
    uint64_t id = 0;
    // Transport thread only: onProgress returned false.
    bool cancelled = false;
};

}  // namespace net

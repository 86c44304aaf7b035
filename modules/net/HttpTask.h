// The handle of a submitted HTTP task: its process-wide id and a share of its
// state. Dropping the handle does not stop the task; the queue keeps it to the end.
#pragma once

#include <cstdint>
#include <memory>

namespace net {

struct HttpTaskImpl;

class HttpTask {
public:
    HttpTask() = default;
    HttpTask(std::shared_ptr<HttpTaskImpl> impl, uint64_t id) : impl_(std::move(impl)), id_(id) {}

    // 1 for the first task of the process, then 2, ... across all queues; 0 for
    // an empty handle.
    uint64_t id() const { return id_; }
    const std::shared_ptr<HttpTaskImpl>& impl() const { return impl_; }

private:
    std::shared_ptr<HttpTaskImpl> impl_;
    uint64_t id_ = 0;
};

}  // namespace net

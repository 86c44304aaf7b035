// A listener's subscription to an event on one processor. The listener owns its
// lang::Ptr<Link>; dropping it disconnects. A link whose processor (or event
// storage) went away becomes invalid and never calls back.
#pragma once

#include <functional>

#include <lang/Object.h>

namespace lang {
namespace event {

class EventProcessor;
class EventListener;

class Link : public Object {
public:
    enum Status { CONNECTED = 0, DISCONNECTED = 1, INVALID = 2 };

    // Performs a requested status change and returns the resulting status.
    using Callback = std::function<Status(Link*, Status)>;

    // Starts disconnected.
    Link(Callback callback, EventProcessor* processor, EventListener* listener);
    // Disconnects a connected link, then becomes invalid.
    ~Link() override;

    // Connects a disconnected link; otherwise does nothing.
    void connect();
    Status getStatus() const noexcept { return status_; }
    // Marks the link invalid without calling back (its handle is gone).
    void invalidate() noexcept { status_ = INVALID; }

    EventProcessor* processor() const noexcept { return processor_; }
    EventListener* listener() const noexcept { return listener_; }

private:
    Callback callback_;
    Status status_ = DISCONNECTED;
    EventListener* listener_;
    EventProcessor* processor_;  // not owned; never used once invalid
};

}  // namespace event
}  // namespace lang

// The interface of what watches an analytics EventQueue: told, on the pushing
// thread, each time the queue's notification threshold of new events is reached.
#pragma once

namespace qvs {
namespace analytics {

class EventQueueListener {
public:
    // reason 0: another threshold of events was added. Must not push to the queue.
    virtual void onQueueNotify(unsigned int reason) = 0;
    virtual ~EventQueueListener();
};

}  // namespace analytics
}  // namespace qvs

// Analytics dispatch: named events with string parameters, handed to every
// registered lang::analytics::Listener (the cloud layer's uploader). Any thread
// may add or remove listeners while others report: the set is guarded as the
// log's is (lang/Log.h), and removal waits for calls into the listener to end.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lang {
namespace analytics {

struct Record {
    uint64_t timestamp = 0;  // milliseconds since 1970, the clock of log records
    std::string name;
    std::map<std::string, std::string> params;
};

class Listener {
public:
    // Receives every event, on the reporting thread.
    virtual void onAnalyticsEvent(const Record& record) = 0;
    // A second record operation for listeners that keep copies; never called by
    // the dispatcher.
    virtual void storeAnalyticsEvent(const Record&) {}
    virtual ~Listener();
};

// Builds a record and passes it to each listener in address order; does nothing
// while no listener is registered.
void analyticsEvent(const std::string& name, const std::map<std::string, std::string>& params);

void addAnalyticsListener(Listener* listener);
void removeAnalyticsListener(Listener* listener);

}  // namespace analytics
}  // namespace lang

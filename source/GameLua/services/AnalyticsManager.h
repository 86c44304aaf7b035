// The game's analytics pipeline: events with string parameters and the session
// counter, published to the scripts as "AnalyticsManager".
#pragma once

#include <map>
#include <string>

class AnalyticsManager {
public:
    virtual ~AnalyticsManager() = default;
    virtual void start() = 0;
    virtual void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
    void logEvent(const std::string& name, const std::string& key, const std::string& value) {
        logEvent(name, std::map<std::string, std::string>{{key, value}});
    }
    // Adds one to the session counter and returns the new value.
    virtual int incrementSessionCount() = 0;
};

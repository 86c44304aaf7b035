// The recording analytics SDK.
#include <analyticssdk/AnalyticsSdk.h>

#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

struct Recorded {
    bool reportsOnPause = false;
    int sessions = 0;
    std::string key;
    std::vector<AnalyticsSdk::Event> events;
};

Recorded& recorded() {
    static Recorded r;
    return r;
}

// Appends one line; the file is replaced whole, so a failed write keeps the old one.
void append(const util::JSON& line) {
    StateFile file(AnalyticsSdk::FILE_NAME, "AnalyticsSdk");
    std::string bytes;
    file.load([&](const std::string& old) { bytes = old; });
    bytes += line.toString() + "\n";
    file.save(bytes);
}

}  // namespace

void AnalyticsSdk::setSessionReportsOnPauseEnabled(bool enabled) { recorded().reportsOnPause = enabled; }

void AnalyticsSdk::startSession(const std::string& apiKey) {
    Recorded& r = recorded();
    ++r.sessions;
    r.key = apiKey;
    util::JSON line;
    line["session"] = util::JSON(r.sessions);
    append(line);
}

void AnalyticsSdk::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    recorded().events.push_back(Event{name, parameters});
    util::JSON line;
    line["event"] = util::JSON(name);
    line["parameters"] = util::JSON(parameters);
    append(line);
}

bool AnalyticsSdk::sessionReportsOnPause() { return recorded().reportsOnPause; }
int AnalyticsSdk::sessionsStarted() { return recorded().sessions; }
const std::string& AnalyticsSdk::sessionKey() { return recorded().key; }
const std::vector<AnalyticsSdk::Event>& AnalyticsSdk::events() { return recorded().events; }
void AnalyticsSdk::reset() { recorded() = Recorded(); }

}  // namespace platform

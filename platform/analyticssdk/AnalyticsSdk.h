// The analytics service's SDK as a recorder: the three calls the engine makes
// (session reports on pause, starting a session with the application key,
// logging an event with text parameters) are kept in memory for tests and
// appended as JSON lines to "analyticssdk.log" in the application-data folder
// (each line written whole as it happens; the file is never rewritten).
// The key is kept in memory only: it reaches neither the file nor a log line.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

class AnalyticsSdk {
public:
    static constexpr const char* FILE_NAME = "analyticssdk.log";

    struct Event {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    static void setSessionReportsOnPauseEnabled(bool enabled);
    static void startSession(const std::string& apiKey);
    static void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters);

    // --- what was recorded
    static bool sessionReportsOnPause();
    static int sessionsStarted();
    static const std::string& sessionKey();  // the key of the last session
    static const std::vector<Event>& events();
    // Forgets what was recorded and lets go of the log file (which stays).
    static void reset();
};

}  // namespace platform

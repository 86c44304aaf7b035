// Log dispatch: a printf-style call becomes a lang::log::Record handed to every
// registered lang::log::Listener. With no listener the call returns before any
// formatting. Any thread may add or remove listeners while others log.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace lang {
namespace log {

enum Level { AUDIT = 0, ERROR = 1, WARNING = 2, INFO = 3, DEBUG = 4, VERBOSE = 5 };

struct Record {
    uint64_t timestamp = 0;        // milliseconds since 1970-01-01
    const char* file = nullptr;    // source path of the call site; may be null
    const char* function = nullptr;
    int line = 0;
    int level = 0;                 // a lang::log::Level
    std::string message;
    std::string tag;               // the caller's subsystem ("EventProcessor", ...)
};

class Listener {
public:
    // Called on the logging thread, possibly concurrently for different threads,
    // with no lock of the dispatch held: a listener may log, or add and remove
    // listeners, from here.
    virtual void onLog(const Record& record) = 0;
    virtual ~Listener();
};

void log(const std::string& tag, const char* file, const char* function, int line, int level,
         const char* format, ...) __attribute__((format(printf, 6, 7)));

// As log, but one trailing "\n" of the formatted message is dropped.
void logv(const std::string& tag, const char* file, const char* function, int line, int level,
          const char* format, va_list args) __attribute__((format(printf, 6, 0)));

// Adding the same listener twice has no effect. Removing the last one switches
// logging off and frees the shared formatting buffer. removeLogListener waits
// until no other thread is inside that listener's onLog, so the listener may be
// destroyed once it returns.
void addLogListener(Listener* listener);
void removeLogListener(Listener* listener);

// "AUDIT" .. "VERBOSE" for 0..5, "UNKNOWN" otherwise.
const char* logLevelName(int level);

// Milliseconds since 1970: the calendar time in whole seconds at first use,
// advanced with the boot clock since. Shared by log and analytics records.
uint64_t timestampMillis();

}  // namespace log
}  // namespace lang

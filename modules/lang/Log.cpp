// Log dispatch: one process-wide state (listeners, formatting buffer, their lock),
// logging switched on while a listener is registered.
#include <lang/Log.h>

#include <lang/Clock.h>
#include <lang/detail/ListenerSet.h>
#include <lang/detail/LogState.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace lang {
namespace log {
namespace {

struct State {
    lang::detail::ListenerSet<Listener> listeners;  // called in address order
    // Guarded by the set's mutex. 512 bytes while a listener is registered; grows
    // to the longest message, freed when the last listener goes.
    std::vector<char> buffer;
};

// Made on first use and never freed: a detached thread may log at any time.
State& state() {
    static State* s = new State;
    return *s;
}

void dispatch(const std::string& tag, const char* file, const char* function, int line, int level,
              bool dropNewline, const char* format, va_list args) __attribute__((format(printf, 7, 0)));

void dispatch(const std::string& tag, const char* file, const char* function, int line, int level,
              bool dropNewline, const char* format, va_list args) {
    State& s = state();
    if (s.listeners.isEmpty()) return;
    Record record;
    record.timestamp = timestampMillis();
    record.file = file;
    record.function = function;
    record.line = line;
    record.level = level;
    record.tag = tag;
    {
        std::lock_guard<std::recursive_mutex> guard(s.listeners.mutex());
        // The last listener may have gone since the check above.
        if (s.buffer.empty()) return;
        std::vector<char>& buf = s.buffer;
        va_list again;
        va_copy(again, args);
        int n = std::vsnprintf(buf.data(), buf.size(), format, args);
        if (n >= 0 && static_cast<size_t>(n) + 1 > buf.size()) {
            buf.resize(static_cast<size_t>(n) + 1);
            n = std::vsnprintf(buf.data(), buf.size(), format, again);
        }
        va_end(again);
        if (n < 0)
            record.message = "encoding error";
        else
            record.message.assign(buf.data(), static_cast<size_t>(n));
    }
    if (dropNewline && !record.message.empty() && record.message.back() == '\n')
        record.message.pop_back();
    s.listeners.callEach([&record](Listener* l) { l->onLog(record); });
}

}  // namespace

Listener::~Listener() = default;

void log(const std::string& tag, const char* file, const char* function, int line, int level,
         const char* format, ...) {
    if (state().listeners.isEmpty()) return;
    va_list args;
    va_start(args, format);
    dispatch(tag, file, function, line, level, false, format, args);
    va_end(args);
}

void logv(const std::string& tag, const char* file, const char* function, int line, int level,
          const char* format, va_list args) {
    dispatch(tag, file, function, line, level, true, format, args);
}

void addLogListener(Listener* listener) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.listeners.mutex());
    if (s.listeners.add(listener)) s.buffer.assign(512, 0);
}

void removeLogListener(Listener* listener) {
    State& s = state();
    if (!s.listeners.remove(listener)) return;
    std::lock_guard<std::recursive_mutex> guard(s.listeners.mutex());
    // Another thread may have added a listener since.
    if (s.listeners.isEmpty()) std::vector<char>().swap(s.buffer);
}

const char* logLevelName(int level) {
    static const char* const names[] = {"AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE"};
    if (level < 0 || level > 5) return "UNKNOWN";
    return names[level];
}

uint64_t timestampMillis() {
    // Stamps are wall-clock facts, so they read the platform boot clock rather
    // than the replaceable source tests install.
    static const int64_t base = static_cast<int64_t>(std::time(nullptr)) * 1000 -
                                static_cast<int64_t>(clock::bootMicros() / 1000u);
    return static_cast<uint64_t>(base + static_cast<int64_t>(clock::bootMicros() / 1000u));
}

namespace detail {
size_t bufferSize() {
    State& s = state();
    std::lock_guard<std::recursive_mutex> guard(s.listeners.mutex());
    return s.buffer.size();
}
}  // namespace detail

}  // namespace log
}  // namespace lang

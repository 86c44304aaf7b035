// Log dispatch: one process-wide state (listeners, formatting buffer, its lock)
// that exists only while a listener is registered.
#include <lang/Log.h>

#include <lang/Clock.h>
#include <lang/detail/LogState.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

namespace lang {
namespace log {
namespace {

struct State {
    std::set<Listener*> listeners;     // called in address order
    std::vector<char> buffer = std::vector<char>(512, 0);  // grows, never shrinks
    std::recursive_mutex lock;         // guards buffer only
};

std::atomic<State*> g_state{nullptr};

void dispatch(const std::string& tag, const char* file, const char* function, int line, int level,
              bool dropNewline, const char* format, va_list args) __attribute__((format(printf, 7, 0)));

void dispatch(const std::string& tag, const char* file, const char* function, int line, int level,
              bool dropNewline, const char* format, va_list args) {
    State* state = g_state.load(std::memory_order_acquire);
    if (!state) return;
    Record record;
    record.timestamp = timestampMillis();
    record.file = file;
    record.function = function;
    record.line = line;
    record.level = level;
    record.tag = tag;
    {
        std::lock_guard<std::recursive_mutex> guard(state->lock);
        std::vector<char>& buf = state->buffer;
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
    for (Listener* l : state->listeners) l->onLog(record);
}

}  // namespace

Listener::~Listener() = default;

void log(const std::string& tag, const char* file, const char* function, int line, int level,
         const char* format, ...) {
    if (!g_state.load(std::memory_order_acquire)) return;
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
    State* state = g_state.load(std::memory_order_acquire);
    if (!state) {
        state = new State;
        g_state.store(state, std::memory_order_release);
    }
    state->listeners.insert(listener);
}

void removeLogListener(Listener* listener) {
    State* state = g_state.load(std::memory_order_acquire);
    if (!state) return;
    state->listeners.erase(listener);
    if (state->listeners.empty()) {
        g_state.store(nullptr, std::memory_order_release);
        delete state;
    }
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
    State* state = g_state.load(std::memory_order_acquire);
    return state ? state->buffer.size() : 0;
}
}  // namespace detail

}  // namespace log
}  // namespace lang

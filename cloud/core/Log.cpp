// The cloud log entry and the record sink.
#include <core/CloudLogSink.h>
#include <core/EngineLog.h>
#include <core/Log.h>
#include <core/TimeMillis.h>

#include <lang/Strings.h>

#include <atomic>

namespace qvs {

namespace {

std::atomic<CloudLogSink> sink{nullptr};
// The sink that filter applies to. It is kept apart from sink, so installing another sink leaves
// the filter without effect on it.
std::atomic<CloudLogSink> filteredSink{nullptr};
std::atomic<CloudLogWanted> filter{nullptr};

// A sink is taking records now.
inline bool sinkWants(CloudLogSink s) {
    if (!s) return false;
    // A sink other than the filtered one takes every record, and so does the filtered one when its
    // filter is null.
    if (s != filteredSink.load(std::memory_order_acquire)) return true;
    const CloudLogWanted wanted = filter.load(std::memory_order_acquire);
    return !wanted || wanted();
}

}  // namespace

// Whether anyone takes cloud log lines: checked before the arguments are touched.
inline bool active() { return core::isEngineLogEnabled() || sinkWants(sink.load(std::memory_order_acquire)); }

// Returns the sink it replaces, so a caller can put that one back later.
CloudLogSink setCloudLogSink(CloudLogSink s) { return sink.exchange(s); }
CloudLogSink cloudLogSink() { return sink.load(); }

void setCloudLogFilter(CloudLogSink s, CloudLogWanted wanted) {
    // The filter is stored first: sinkWants reads filteredSink before filter, so a thread that
    // sees s there also sees the filter stored with it, or a newer one.
    filter.store(wanted, std::memory_order_release);
    filteredSink.store(s, std::memory_order_release);
}

bool isCloudLogWanted() { return active(); }

void logv(const char* tag, const char* file, const char* function, int line, const char* format, va_list args) {
    if (core::isEngineLogEnabled()) {
        lang::log::logv(tag ? tag : "", file, function, line, lang::log::DEBUG, format, args);
        return;
    }
    // No uploader takes records: drop before any formatting.
    const CloudLogSink s = sink.load(std::memory_order_acquire);
    // Tested here as well as in log, because logv can be called directly and the sink may change
    // in between. The pointer is loaded once, so the one tested is the one called.
    if (!sinkWants(s)) return;
    lang::log::Record record;
    // A negative result means the formatting failed; the record is dropped.
    if (lang::vformat(record.message, format, args) < 0) return;
    record.timestamp = getTimeMillis();
    record.file = file;
    record.function = function;
    record.line = line;
    record.level = lang::log::DEBUG;
    record.tag = tag ? tag : "";
    s(record);
}

void log(const char* tag, const char* file, const char* function, int line, const char* format, ...) {
    if (!active()) return;
    va_list args;
    va_start(args, format);
    logv(tag, file, function, line, format, args);
    va_end(args);
}

void log(const std::string& tag, const char* file, const char* function, int line, const char* format, ...) {
    if (!active()) return;
    va_list args;
    va_start(args, format);
    logv(tag.c_str(), file, function, line, format, args);
    va_end(args);
}

}  // namespace qvs

// The cloud client's log entry: every line goes, at DEBUG, either to the engine's
// log (when the engine-log switch is on) or to the server log uploader's record
// entry (see CloudLogSink.h). Any thread.
#pragma once

#include <cstdarg>
#include <string>

namespace qvs {

void log(const char* tag, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void log(const std::string& tag, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void logv(const char* tag, const char* file, const char* function, int line, const char* format, va_list args)
    __attribute__((format(printf, 5, 0)));

}  // namespace qvs

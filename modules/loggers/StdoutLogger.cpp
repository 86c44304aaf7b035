// One printf per record; the empty first and last strings are the line prefix
// and suffix.
#include <loggers/StdoutLogger.h>

#include <cstdio>

namespace loggers {

StdoutLogger::StdoutLogger() { lang::log::addLogListener(this); }

StdoutLogger::~StdoutLogger() { lang::log::removeLogListener(this); }

void StdoutLogger::onLog(const lang::log::Record& record) {
    const char* level = lang::log::logLevelName(record.level);
    if (!record.file)
        std::printf("%s%s%s", "", record.message.c_str(), "");
    else if (record.tag.empty())
        std::printf("%s[%s]: %s\n%s", "", level, record.message.c_str(), "");
    else
        std::printf("%s[%s] (%s): %s\n%s", "", level, record.tag.c_str(), record.message.c_str(), "");
}

}  // namespace loggers

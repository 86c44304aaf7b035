// One printf per record, flushed at once: standard output to a file or a pipe is
// block-buffered, and a process that is killed would lose what it logged last.
#include <loggers/StdoutLogger.h>

#include <cstdio>

namespace loggers {

StdoutLogger::StdoutLogger() { lang::log::addLogListener(this); }

StdoutLogger::~StdoutLogger() { lang::log::removeLogListener(this); }

void StdoutLogger::onLog(const lang::log::Record& record) {
    const char* level = lang::log::logLevelName(record.level);
    if (!record.file)
        std::printf("%s", record.message.c_str());
    else if (record.tag.empty())
        std::printf("[%s]: %s\n", level, record.message.c_str());
    else
        std::printf("[%s] (%s): %s\n", level, record.tag.c_str(), record.message.c_str());
    std::fflush(stdout);
}

}  // namespace loggers

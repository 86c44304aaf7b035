// Log listener that prints every record to standard output, each flushed as it
// is printed; registers itself on construction and unregisters on destruction.
#pragma once

#include <lang/Log.h>

namespace loggers {

class StdoutLogger : public lang::log::Listener {
public:
    StdoutLogger();
    ~StdoutLogger() override;
    StdoutLogger(const StdoutLogger&) = delete;
    StdoutLogger& operator=(const StdoutLogger&) = delete;

    // "[LEVEL] (tag): message\n", "[LEVEL]: message\n" without a tag, or the bare
    // message (no newline) for a record without a source file.
    void onLog(const lang::log::Record& record) override;
};

}  // namespace loggers

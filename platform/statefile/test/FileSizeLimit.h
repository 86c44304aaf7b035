// Test helper: while it lives, files this process writes cannot grow past a few
// bytes (RLIMIT_FSIZE, which binds root too), so writes fail the way a full disk
// makes them fail. SIGXFSZ is ignored meanwhile so the write returns EFBIG.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace platformtest {

struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

}  // namespace platformtest

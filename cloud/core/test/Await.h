// Test helpers for threaded code: a gate a job waits at, a bounded wait for a
// condition that another thread makes true, and a look for a service's disposal
// thread still at work.
#pragma once

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <lang/EventProcessor.h>

namespace cloudtest {

// True once cond holds; false after timeoutMs (the test then fails instead of
// hanging). The default is a loaded machine's bound, not a normal run's time.
inline bool awaitTrue(const std::function<bool()>& cond, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// awaitTrue while pumping the main thread's events: for results that services
// post to the main thread.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    return awaitTrue(
        [&] {
            lang::event::processEvents(0.0f);
            return done();
        },
        timeoutMs);
}

// A "ServiceImpl disposal" thread of this process is alive (the OS keeps 15
// characters of its name): a service dropped while busy still works off its jobs
// there, and the process must not end under it.
inline bool disposalRunning() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (dirent* e = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        found = found || name.rfind("ServiceImpl dis", 0) == 0;
    }
    closedir(tasks);
    return found;
}

class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> g(m_);
        open_ = true;
        cv_.notify_all();
    }
    // True when opened within timeoutMs.
    bool pass(int timeoutMs = 20000) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard<std::mutex> g(m_);
        return open_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace cloudtest

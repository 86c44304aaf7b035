// Test helper: while it lives, the engine log's records are kept here (any thread).
#pragma once

#include <mutex>
#include <vector>

#include <lang/Log.h>

namespace cloudtest {

class EngineLogCapture : public lang::log::Listener {
public:
    EngineLogCapture() { lang::log::addLogListener(this); }
    ~EngineLogCapture() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        records_.push_back(r);
    }
    std::vector<lang::log::Record> records() {
        std::lock_guard<std::mutex> g(lock_);
        return records_;
    }

private:
    std::mutex lock_;
    std::vector<lang::log::Record> records_;
};

}  // namespace cloudtest

// Test helper: while it lives, the cloud log's records are kept here (any thread).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <core/CloudLogSink.h>

namespace cloudtest {

// Routes the cloud log into a vector for as long as the object lives, then puts the earlier sink
// back. The sink is a plain static function, so it finds its target through one static pointer;
// only one capture may therefore live at a time. A mutex guards the vector, and readers get
// copies.
class CloudLogCapture {
public:
    CloudLogCapture() {
        // Set before the sink is installed, so the first record already finds its target; the
        // destructor undoes both in reverse.
        instance() = this;
        previous_ = qvs::setCloudLogSink(&CloudLogCapture::take);
    }
    ~CloudLogCapture() {
        qvs::setCloudLogSink(previous_);
        instance() = nullptr;
    }

    std::vector<lang::log::Record> records() const {
        std::lock_guard<std::mutex> g(lock_);
        return records_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& r : records()) out.push_back(r.message);
        return out;
    }
    // Every message joined by "\n" (for searches that must find nothing).
    std::string all() const {
        std::string out;
        for (const auto& m : messages()) out += m + "\n";
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        records_.clear();
    }

private:
    static CloudLogCapture*& instance() {
        static CloudLogCapture* current = nullptr;
        return current;
    }
    static void take(const lang::log::Record& r) {
        CloudLogCapture* c = instance();
        if (!c) return;
        std::lock_guard<std::mutex> g(c->lock_);
        c->records_.push_back(r);
    }

    mutable std::mutex lock_;
    std::vector<lang::log::Record> records_;
    qvs::CloudLogSink previous_ = nullptr;
};

}  // namespace cloudtest

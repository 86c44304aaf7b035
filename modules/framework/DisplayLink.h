// The frame driver: a timer synchronised with the display that calls its target
// once every frameInterval display refreshes while it is added to the run loop.
// The host produces the refreshes (framework::RunLoop::displayRefresh). Main thread.
#pragma once

#include <functional>
#include <vector>

namespace framework {

class DisplayLink {
public:
    explicit DisplayLink(std::function<void()> target);
    // Removes itself from the run loop.
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per call, at least 1 (smaller values are taken as 1).
    void setFrameInterval(int interval);
    int getFrameInterval() const { return interval_; }

    void addToRunLoop();
    // Removes it from the run loop for good; the target is not called again.
    void invalidate();
    bool isValid() const { return valid_; }

    // One display refresh: counts it and calls the target on every interval-th one.
    void refresh();

private:
    std::function<void()> target_;
    int interval_ = 1;
    int counted_ = 0;
    bool valid_ = true;
    bool added_ = false;
};

// The main thread's run loop as far as display links are concerned.
class RunLoop {
public:
    static RunLoop& main();

    // One display refresh for every link added, in the order they were added.
    void displayRefresh();
    size_t linkCount() const { return links_.size(); }

private:
    friend class DisplayLink;
    std::vector<DisplayLink*> links_;
};

}  // namespace framework

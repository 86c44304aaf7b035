// The headless host of the main program: before each display refresh it delivers
// the input script's events due then (touches and focus through the host's
// injection, keys and wheel steps to the application as the platform's view
// would), and it writes the screenshot of one refresh's frame as that frame is
// presented, or logs at the end why there was none. With the script's end lines
// it ends the run early, once the log records they await were written (the
// screenshot is then of the last refresh). Main thread; the log records are
// noted on any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <framework/headless/HeadlessHost.h>
#include <lang/Log.h>

#include "InputScript.h"

namespace app {

class ScriptedHost : public framework::HeadlessHost {
public:
    // screenshotFrame: the refresh (from 1) whose picture goes to screenshot; 0 or
    // an empty file name: none.
    ScriptedHost(std::vector<InputEvent> events, long screenshotFrame, std::string screenshot);
    ~ScriptedHost() override;

    void pumpEvents(framework::AppController& delegate) override;
    void presentLayer() override;
    void destroyWindow() override;

    bool screenshotWritten() const { return written_; }

private:
    // Notes the end lines' texts as records hold them.
    struct AwaitedRecords : lang::log::Listener {
        void onLog(const lang::log::Record& record) override;
        bool allWritten();
        std::mutex lock;
        std::vector<std::string> texts;  // under lock; a text is dropped once written
    };
    void endEarlyWhenAwaitedWritten();
    void deliver(framework::AppController& delegate, const InputEvent& e);
    bool wantsScreenshot() const { return screenshotFrame_ > 0 && !screenshot_.empty(); }

    std::vector<InputEvent> events_;
    size_t next_ = 0;
    long screenshotFrame_;
    std::string screenshot_;
    framework::AppController* delegate_ = nullptr;
    bool written_ = false;
    bool failed_ = false;  // the write failed (logged)
    AwaitedRecords awaited_;
    bool awaiting_ = false;  // the script has end lines
    long settle_ = 0;        // refreshes after the last awaited record (the end lines' largest)
    long endAt_ = -1;        // the refresh the run ends after; -1: not known yet
};

}  // namespace app

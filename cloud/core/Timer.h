// A one-shot timer that fires its callback on the main thread through the default
// event processor; the delay runs on the processor's pumps. Main thread only.
#pragma once

#include <functional>

#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setCallback(std::function<void()> callback);
    // Restarts the timer: only the last start fires, seconds after it.
    void start(float seconds);
    // Cancels a pending fire; a fire already queued then reaches no listener.
    void stop();
    bool isRunning() const { return running_; }

private:
    void connect();
    void fire();

    lang::event::Event<void()> event_;
    lang::Ptr<lang::event::Link> link_;
    std::function<void()> callback_;
    bool running_ = false;
};

}  // namespace qvs

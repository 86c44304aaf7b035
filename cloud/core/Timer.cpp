#include <core/Timer.h>

#include <lang/EventProcessor.h>

namespace qvs {

Timer::Timer() { connect(); }

Timer::~Timer() { link_ = nullptr; }

void Timer::connect() {
    link_ = lang::event::EventProcessor::getDefault().doListen(event_, [this]() { fire(); });
}

void Timer::setCallback(std::function<void()> callback) { callback_ = std::move(callback); }

void Timer::start(float seconds) {
    stop();
    running_ = true;
    lang::event::EventProcessor::getDefault().enqueue(0, seconds, event_);
}

void Timer::stop() {
    if (!running_) return;
    // A fresh event: the dispatch of the old one still queued finds no listener.
    lang::Ptr<lang::event::Link> old = link_;
    event_ = lang::event::Event<void()>();
    connect();
    old = nullptr;
    running_ = false;
}

void Timer::fire() {
    running_ = false;
    std::function<void()> callback = callback_;  // the callback may replace itself
    if (callback) callback();
}

}  // namespace qvs

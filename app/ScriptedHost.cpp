#include "ScriptedHost.h"

#include <algorithm>
#include <utility>

#include <framework/App.h>
#include <framework/AppController.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <lang/EventProcessor.h>

namespace app {

ScriptedHost::ScriptedHost(std::vector<InputEvent> events, long screenshotFrame, std::string screenshot)
    : events_(std::move(events)), screenshotFrame_(screenshotFrame), screenshot_(std::move(screenshot)) {
    for (const InputEvent& e : events_) {
        if (e.kind != InputEvent::END_AFTER) continue;
        awaited_.texts.push_back(e.text);
        settle_ = std::max(settle_, e.settle);
        awaiting_ = true;
    }
    // From the start: a record may come before the end line's frame.
    if (awaiting_) lang::log::addLogListener(&awaited_);
}

ScriptedHost::~ScriptedHost() {
    if (awaiting_) lang::log::removeLogListener(&awaited_);
}

void ScriptedHost::AwaitedRecords::onLog(const lang::log::Record& record) {
    std::lock_guard<std::mutex> g(lock);
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const std::string& t) { return record.message.find(t) != std::string::npos; }),
                texts.end());
}

bool ScriptedHost::AwaitedRecords::allWritten() {
    std::lock_guard<std::mutex> g(lock);
    return texts.empty();
}

void ScriptedHost::endEarlyWhenAwaitedWritten() {
    if (!awaiting_) return;
    if (endAt_ < 0 && awaited_.allWritten()) {
        // At least one refresh more: the one presented last is past its screenshot.
        endAt_ = refreshes() + std::max(settle_, 1L);
        if (screenshotFrame_ > endAt_) screenshotFrame_ = endAt_;
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::INFO,
                       "every awaited record written by refresh %ld: the run ends after refresh %ld", refreshes(),
                       endAt_);
    }
    if (endAt_ >= 0 && refreshes() >= endAt_) requestQuit();
}

void ScriptedHost::pumpEvents(framework::AppController& delegate) {
    delegate_ = &delegate;
    endEarlyWhenAwaitedWritten();
    if (isQuitRequested()) return;
    // Frames of the host's clock: the refresh about to come, also while the
    // application is inactive and runs no frame.
    const long coming = refreshes() + 1;
    // In script order: what waits in the host's queue goes out before a key or wheel step.
    while (next_ < events_.size() && events_[next_].frame <= coming) deliver(delegate, events_[next_++]);
    HeadlessHost::pumpEvents(delegate);
}

void ScriptedHost::deliver(framework::AppController& delegate, const InputEvent& e) {
    framework::App* app = delegate.app();
    lang::event::EventProcessor& events = lang::event::EventProcessor::getDefault();
    switch (e.kind) {
    case InputEvent::TOUCH: injectTouches(e.phase, e.fingers); break;
    case InputEvent::ACTIVATE: injectFocus(e.down); break;
    case InputEvent::END_AFTER: break;  // awaited from the start
    case InputEvent::KEY:
        HeadlessHost::pumpEvents(delegate);
        if (!app) break;
        if (e.down) {
            app->keyDown(e.key);
            app->setKeyState(e.key, true);
            events.dispatch(framework::App::EVENT_KEY_DOWN, e.key);
        } else {
            app->keyUp(e.key);
            app->setKeyState(e.key, false);
            events.dispatch(framework::App::EVENT_KEY_UP, e.key);
        }
        break;
    case InputEvent::WHEEL:
        HeadlessHost::pumpEvents(delegate);
        if (!app) break;
        app->mouseWheel(e.delta);
        events.dispatch(framework::App::EVENT_MOUSE_WHEEL, e.delta);
        break;
    }
}

void ScriptedHost::presentLayer() {
    // Presented inside the display refresh counted last.
    if (!written_ && !failed_ && delegate_ && wantsScreenshot() && refreshes() == screenshotFrame_ &&
        delegate_->context()) {
        try {
            delegate_->context()->saveScreenshot(screenshot_);
            written_ = true;
            lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::INFO,
                           "screenshot of frame %ld written to %s", screenshotFrame_, screenshot_.c_str());
        } catch (const std::exception& e) {
            // The options checked the file; a disk that filled since costs the picture, not the run.
            failed_ = true;
            lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::ERROR,
                           "screenshot of frame %ld not written to %s: %s", screenshotFrame_, screenshot_.c_str(),
                           e.what());
        }
    }
    HeadlessHost::presentLayer();
}

void ScriptedHost::destroyWindow() {
    // The end of the run: a screenshot asked for and never taken is said so.
    if (!written_ && !failed_ && wantsScreenshot() && refreshes() >= screenshotFrame_) {
        lang::log::log("App", __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "no screenshot written to %s: frame %ld presented no picture (nothing is drawn while "
                       "inactive, and the game's first frame only loads it)",
                       screenshot_.c_str(), screenshotFrame_);
    }
    HeadlessHost::destroyWindow();
}

}  // namespace app

/*
 * Holds the state that the platform layer feeds to a game: keys held, current touches, an exit
 * request and the resource folder. A file-level pointer records the App constructed last and is
 * what the static functions use. Touches are matched by identity, and a change of activation
 * resets keys and touches together. Resource paths are joined afresh on each call, so a new folder
 * affects later lookups only.
 */
#include <framework/App.h>

#include <algorithm>

#include <framework/OSInterface.h>

namespace framework {

namespace {
App* instance = nullptr;
}

App::App(OSInterface* os, const std::string& resourcePath) : os_(os), resourcePath_(resourcePath) {
    std::fill(std::begin(keys_), std::end(keys_), false);
    instance = this;
}

App::~App() {
    // A later App may have taken over the record, which must then stay.
    if (instance == this) instance = nullptr;
}

void App::addTouch(const TouchEvent& touch) { touches_.push_back(touch); }

void App::updateTouch(const TouchEvent& touch) {
    for (TouchEvent& t : touches_) {
        if (t.identity == touch.identity) {
            t = touch;
            return;
        }
    }
}

void App::removeTouch(const TouchEvent& touch) {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [&](const TouchEvent& t) { return t.identity == touch.identity; }),
                   touches_.end());
}

void App::clearTouches() { touches_.clear(); }

// The argument is ignored: both directions clear the input, so a key whose release was not
// reported does not stay down.
void App::activate(bool) {
    std::fill(std::begin(keys_), std::end(keys_), false);
    clearTouches();
}

App* App::getInstance() { return instance; }

bool App::hasInstance() { return instance != nullptr; }

void App::destroyInstance() {
    if (instance) delete instance;
    instance = nullptr;
}

void App::setResourcePath(const std::string& folder) { resourcePath_ = io::PathName(folder); }

std::string App::getResourcePath(const std::string& name) const {
    const std::string base = os_ ? os_->getBasePath() : std::string();
    const io::PathName folder(base, resourcePath_.path);
    const io::PathName full(folder.path, io::PathName(name).path);
    return full.path;
}

bool App::isKeyDown(KeyType key) const {
    // As unsigned, a negative key becomes huge, so one comparison rejects both ends of the range.
    const unsigned k = static_cast<unsigned>(key);
    return k < KEY_COUNT && keys_[k];
}

void App::setKeyState(KeyType key, bool down) {
    const unsigned k = static_cast<unsigned>(key);
    if (k < KEY_COUNT) keys_[k] = down;
}

void App::requestExit(int exitCode) {
    exitRequested_ = true;
    exitCode_ = exitCode;
}

}  // namespace framework

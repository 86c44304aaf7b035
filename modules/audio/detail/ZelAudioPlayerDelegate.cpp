// Audio-session handling of the outputs, over the platform's session stand-in.
#include <audio/detail/ZelAudioPlayerDelegate.h>

#include <atomic>
#include <exception>
#include <string>

#include <AudioSession.h>
#include <lang/Log.h>

namespace audio {
namespace detail {

namespace {

// Passes the outputs' wishes to the platform's audio session and turns its interruption notices
// into calls of two handlers. Setup asks for the ambient category, then builds a single delegate
// whose constructor registers for the notices. Requests for category and activity go through
// askSession, so a refusal ends in the log and the caller carries on.
const char* const SOURCE = "audio/source/iOS/AudioOutputImpl_iOS";
const char* const TAG = "AudioSession";

// Created once, on the first output's construction, and kept for the process.
std::atomic<ZelAudioPlayerDelegate*> theDelegate{nullptr};

// Makes one session call; a refusal or an exception is logged as coming from
// function, and is otherwise ignored.
template <class Call>
void askSession(const char* function, const char* operation, const Call& call) {
    // Two kinds of failure end here: a false return, with the reason taken from error, and a
    // std::exception. Swallowing both lets the destructor deactivate the session without such an
    // exception escaping.
    try {
        std::string error;
        if (!call(&error))
            lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "%s failed: %s", operation, error.c_str());
    } catch (const std::exception& e) {
        lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "%s threw an execption: %s", operation,
                       e.what());
    }
}

}  // namespace

ZelAudioPlayerDelegate::ZelAudioPlayerDelegate(const Handler& beginInterruption, const Handler& endInterruption)
    : beginInterruption_(beginInterruption), endInterruption_(endInterruption) {
    // The callback holds a bare this, so the delegate must stay at its address until the
    // destructor hands this token back.
    observerToken_ = platform::AudioSession::sharedInstance().addInterruptionObserver(
        [this](int type) { onAudioSessionInterrupted(type); });
}

ZelAudioPlayerDelegate::~ZelAudioPlayerDelegate() {
    setAudioSessionActive(false);
    platform::AudioSession::sharedInstance().removeInterruptionObserver(observerToken_);
}

void ZelAudioPlayerDelegate::onAudioSessionInterrupted(int type) {
    if (type == platform::AudioSession::INTERRUPTION_BEGAN) {
        if (beginInterruption_) beginInterruption_();
    } else if (type == platform::AudioSession::INTERRUPTION_ENDED) {
        // Comes before the handler, so that an output restarted there finds the session already
        // asked to be active.
        setAudioSessionActive(true);
        if (endInterruption_) endInterruption_();
    }
}

void ZelAudioPlayerDelegate::setAudioSessionActive(bool active) {
    askSession("-[ZelAudioPlayerDelegate setAudioSessionActive:]", "setActive", [active](std::string* error) {
        return platform::AudioSession::sharedInstance().setActive(active, error);
    });
}

void setAmbientCategory() {
    askSession("ios_audioSessionSetup", "setCategory", [](std::string* error) {
        return platform::AudioSession::sharedInstance().setCategory(platform::AudioSession::CATEGORY_AMBIENT, error);
    });
}

void ios_audioSessionSetup(const ZelAudioPlayerDelegate::Handler& begin, const ZelAudioPlayerDelegate::Handler& end) {
    // A second call leaves here before the category request, and its handlers are dropped: the
    // first pair serves the whole process.
    if (theDelegate.load()) return;
    setAmbientCategory();
    theDelegate.store(new ZelAudioPlayerDelegate(begin, end));
}

ZelAudioPlayerDelegate* audioPlayerDelegate() { return theDelegate.load(); }

}  // namespace detail
}  // namespace audio

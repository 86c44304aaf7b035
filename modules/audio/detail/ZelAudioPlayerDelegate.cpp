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

const char* const SOURCE = "audio/source/iOS/AudioOutputImpl_iOS";
const char* const TAG = "AudioSession";

// Created once, on the first output's construction, and kept for the process.
std::atomic<ZelAudioPlayerDelegate*> theDelegate{nullptr};

}  // namespace

ZelAudioPlayerDelegate::ZelAudioPlayerDelegate(const Handler& beginInterruption, const Handler& endInterruption)
    : beginInterruption_(beginInterruption), endInterruption_(endInterruption) {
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
        setAudioSessionActive(true);
        if (endInterruption_) endInterruption_();
    }
}

void ZelAudioPlayerDelegate::setAudioSessionActive(bool active) {
    const char* const function = "-[ZelAudioPlayerDelegate setAudioSessionActive:]";
    try {
        std::string error;
        if (!platform::AudioSession::sharedInstance().setActive(active, &error))
            lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "setActive failed: %s", error.c_str());
    } catch (const std::exception& e) {
        lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "setActive threw an execption: %s", e.what());
    }
}

void setAmbientCategory() {
    const char* const function = "ios_audioSessionSetup";
    try {
        std::string error;
        if (!platform::AudioSession::sharedInstance().setCategory(platform::AudioSession::CATEGORY_AMBIENT, &error))
            lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "setCategory failed: %s", error.c_str());
    } catch (const std::exception& e) {
        lang::log::log(TAG, SOURCE, function, __LINE__, lang::log::ERROR, "setCategory threw an execption: %s",
                       e.what());
    }
}

void ios_audioSessionSetup(const ZelAudioPlayerDelegate::Handler& begin, const ZelAudioPlayerDelegate::Handler& end) {
    if (theDelegate.load()) return;
    setAmbientCategory();
    theDelegate.store(new ZelAudioPlayerDelegate(begin, end));
}

ZelAudioPlayerDelegate* audioPlayerDelegate() { return theDelegate.load(); }

}  // namespace detail
}  // namespace audio

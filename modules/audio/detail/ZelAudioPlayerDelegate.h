// The process-wide observer of the audio session: sets the session's category
// once, keeps the interruption handlers of the live outputs and switches the
// session's activity. Refusals and exceptions of the session are logged at level
// ERROR with tag "AudioSession" and change nothing else.
#pragma once

#include <functional>

namespace audio {
namespace detail {

class ZelAudioPlayerDelegate {
public:
    using Handler = std::function<void()>;

    // Keeps the handlers and observes the session's interruption notices.
    ZelAudioPlayerDelegate(const Handler& beginInterruption, const Handler& endInterruption);
    // Deactivates the session and stops observing.
    ~ZelAudioPlayerDelegate();

    ZelAudioPlayerDelegate(const ZelAudioPlayerDelegate&) = delete;
    ZelAudioPlayerDelegate& operator=(const ZelAudioPlayerDelegate&) = delete;

    // 1 (began) calls the begin handler; 0 (ended) reactivates the session, then
    // calls the end handler; other values are ignored.
    void onAudioSessionInterrupted(int type);
    void setAudioSessionActive(bool active);

private:
    Handler beginInterruption_;
    Handler endInterruption_;
    int observerToken_ = 0;
};

// Sets the ambient category and creates the process-wide delegate with the two
// handlers (once per process: later calls do nothing).
void ios_audioSessionSetup(const ZelAudioPlayerDelegate::Handler& begin,
                           const ZelAudioPlayerDelegate::Handler& end);
// Asks the session for the ambient category (sound mixes with other apps' and
// is silenced by the ring switch); a refusal is logged.
void setAmbientCategory();
// The process-wide delegate; null before ios_audioSessionSetup.
ZelAudioPlayerDelegate* audioPlayerDelegate();

}  // namespace detail
}  // namespace audio

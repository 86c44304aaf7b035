// The full-screen movie player as a playback core with no decoding: a per-URL
// media table decides whether a movie loads (and after how long) and how long it
// is; load and playback states, the current time (from the clock seam while
// playing), seeking, and finish notices with a reason and an optional error.
// Notices reach the observer synchronously. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <movieplayer/ScheduledTimer.h>
#include <ui/View.h>

namespace platform {

class MoviePlayer;

struct MovieError {
    std::string domain;
    int code = 0;
};

// The error domain of the movie player; code -1009: no network.
constexpr const char* MEDIA_PLAYER_ERROR_DOMAIN = "MediaPlayerErrorDomain";

class MoviePlayerObserver {
public:
    virtual void moviePlayerLoadStateChanged(MoviePlayer* player) = 0;
    virtual void moviePlayerPlaybackStateChanged(MoviePlayer* player) = 0;
    // error: null when the finish carries none.
    virtual void moviePlayerDidFinish(MoviePlayer* player, int reason, const MovieError* error) = 0;

protected:
    ~MoviePlayerObserver() = default;
};

class MoviePlayer : public lang::Object {
public:
    enum LoadState { LOAD_UNKNOWN = 0, LOAD_PLAYABLE = 1, LOAD_PLAYTHROUGH_OK = 2, LOAD_STALLED = 4 };
    enum PlaybackState { STATE_STOPPED = 0, STATE_PLAYING = 1, STATE_PAUSED = 2, STATE_INTERRUPTED = 3 };
    enum FinishReason { FINISH_PLAYBACK_ENDED = 0, FINISH_PLAYBACK_ERROR = 1, FINISH_USER_EXITED = 2 };
    enum ControlStyle { CONTROL_NONE = 0, CONTROL_EMBEDDED = 1, CONTROL_FULLSCREEN = 2 };

    explicit MoviePlayer(const std::string& url);
    ~MoviePlayer() override;

    const std::string& url() const { return url_; }
    const lang::Ptr<View>& view() const { return view_; }

    int controlStyle = CONTROL_NONE;
    bool fullscreen = false;
    double initialPlaybackTime = 0;
    MoviePlayerObserver* observer = nullptr;  // not owned

    // Starts loading: a playable movie of the media table reaches
    // LOAD_PLAYABLE | LOAD_PLAYTHROUGH_OK after its load delay; others stay unknown.
    void prepareToPlay();
    void play();
    void pause();
    void stop();

    int loadState() const { return loadState_; }
    int playbackState() const { return playbackState_; }
    // Seconds; advances with the clock seam while playing, up to the duration.
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // Seconds; 0 until loaded or for a movie of unknown length.
    double duration() const;

    // --- the network's and the user's side
    void setLoadState(int state);
    // Playback ends with reason (and error); state stopped.
    void finish(int reason, const MovieError* error);
    void userExit() { finish(FINISH_USER_EXITED, nullptr); }

    // The media table, shared by every player.
    struct Media {
        double duration = 0;
        bool playable = true;
        float loadSeconds = 0;  // from prepareToPlay to playable
    };
    static void setMedia(const std::string& url, const Media& media);
    static void clearMedia();
    static bool isPlayable(const std::string& url);

    // Every player alive, oldest first.
    static const std::vector<MoviePlayer*>& all();

private:
    void setPlaybackState(int state);
    void scheduleEnd();

    std::string url_;
    lang::Ptr<View> view_;
    int loadState_ = LOAD_UNKNOWN;
    int playbackState_ = STATE_STOPPED;
    double position_ = 0;          // seconds at playingSinceMicros_ (or now, when not playing)
    uint64_t playingSinceMicros_ = 0;
    std::shared_ptr<ScheduledTimer> loadTimer_;
    std::shared_ptr<ScheduledTimer> endTimer_;
};

}  // namespace platform

// The playback core of the movie player stand-in.
#include <movieplayer/MoviePlayer.h>

#include <algorithm>
#include <map>

#include <lang/Clock.h>

namespace platform {
namespace {

// Playback is simulated with arithmetic on the clock and two timers: one ends loading, the other
// ends the movie. The position is stored only when something changes and is otherwise computed
// from the time playing began. State changes go through the setters, which notify the observer
// before they return. The media table and the list of live players are shared by all players.
std::map<std::string, MoviePlayer::Media>& media() {
    static std::map<std::string, MoviePlayer::Media> m;
    return m;
}

std::vector<MoviePlayer*>& live() {
    static std::vector<MoviePlayer*> v;
    return v;
}

}  // namespace

MoviePlayer::MoviePlayer(const std::string& url) : url_(url), view_(new View()) { live().push_back(this); }

// Both timers call back through a plain this pointer, so they must be cancelled before the player
// goes away.
MoviePlayer::~MoviePlayer() {
    cancelTimer(loadTimer_);
    cancelTimer(endTimer_);
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void MoviePlayer::prepareToPlay() {
    auto it = media().find(url_);
    // Unknown, unplayable and already loaded movies are left alone. A call while loading is under
    // way restarts the delay.
    if (it == media().end() || !it->second.playable || (loadState_ & LOAD_PLAYTHROUGH_OK)) return;
    cancelTimer(loadTimer_);
    loadTimer_ = ScheduledTimer::schedule(it->second.loadSeconds, false,
                                          [this]() { setLoadState(LOAD_PLAYABLE | LOAD_PLAYTHROUGH_OK); });
}

void MoviePlayer::play() {
    if (playbackState_ == STATE_PLAYING) return;
    // The position must be taken before the state changes, because currentPlaybackTime() adds
    // elapsed time only while playing.
    position_ = currentPlaybackTime();
    playingSinceMicros_ = lang::clock::nowMicros();
    setPlaybackState(STATE_PLAYING);
    scheduleEnd();
}

void MoviePlayer::pause() {
    if (playbackState_ != STATE_PLAYING) return;
    position_ = currentPlaybackTime();
    cancelTimer(endTimer_);
    setPlaybackState(STATE_PAUSED);
}

void MoviePlayer::stop() {
    position_ = currentPlaybackTime();
    cancelTimer(endTimer_);
    cancelTimer(loadTimer_);
    if (playbackState_ != STATE_STOPPED) setPlaybackState(STATE_STOPPED);
}

// With position_ at 10 and playback begun 2,500,000 microseconds ago the result is 12.5, or 12 if
// the movie lasts 12 seconds. An unknown duration sets no upper limit.
double MoviePlayer::currentPlaybackTime() const {
    double t = position_;
    if (playbackState_ == STATE_PLAYING)
        t += static_cast<double>(lang::clock::nowMicros() - playingSinceMicros_) / 1e6;
    const double d = duration();
    return d > 0 ? std::min(t, d) : t;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    position_ = std::max(0.0, seconds);
    // The start time moves along with the position; otherwise time already played would be added
    // to the new one.
    playingSinceMicros_ = lang::clock::nowMicros();
    if (playbackState_ == STATE_PLAYING) scheduleEnd();
}

double MoviePlayer::duration() const {
    if (!(loadState_ & (LOAD_PLAYABLE | LOAD_PLAYTHROUGH_OK))) return 0;
    auto it = media().find(url_);
    return it == media().end() ? 0 : it->second.duration;
}

void MoviePlayer::setLoadState(int state) {
    loadState_ = state;
    // A movie played before it was loaded had no duration and so no end timer; it gets one now.
    if (playbackState_ == STATE_PLAYING) scheduleEnd();
    if (observer) observer->moviePlayerLoadStateChanged(this);
}

void MoviePlayer::finish(int reason, const MovieError* error) {
    // Keeps the player alive through both notices, since the observer may drop its last reference.
    lang::Ptr<MoviePlayer> keep(this);
    position_ = currentPlaybackTime();
    cancelTimer(endTimer_);
    if (playbackState_ != STATE_STOPPED) setPlaybackState(STATE_STOPPED);
    if (observer) observer->moviePlayerDidFinish(this, reason, error);
}

void MoviePlayer::setPlaybackState(int state) {
    playbackState_ = state;
    if (observer) observer->moviePlayerPlaybackStateChanged(this);
}

void MoviePlayer::scheduleEnd() {
    cancelTimer(endTimer_);
    const double d = duration();
    if (d <= 0) return;
    // Counts from the current position, so a seek from 10 to 50 in a 60 second movie leaves 10
    // seconds; at the end the timer is due at once.
    const double left = std::max(0.0, d - currentPlaybackTime());
    endTimer_ = ScheduledTimer::schedule(static_cast<float>(left), false,
                                         [this]() { finish(FINISH_PLAYBACK_ENDED, nullptr); });
}

void MoviePlayer::setMedia(const std::string& url, const Media& m) { media()[url] = m; }
void MoviePlayer::clearMedia() { media().clear(); }

bool MoviePlayer::isPlayable(const std::string& url) {
    auto it = media().find(url);
    return it != media().end() && it->second.playable;
}

const std::vector<MoviePlayer*>& MoviePlayer::all() { return live(); }

}  // namespace platform

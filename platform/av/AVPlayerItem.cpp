// Item status and end notices over the movie player's playback core.
#include <av/AVPlayerItem.h>

#include <map>

namespace platform {
namespace {

// Settles an item's status with a one-shot timer and passes the core's finish notice on to the
// item's callbacks. attach() starts the timer, settle() chooses failed or ready, and the core
// reports its end through moviePlayerDidFinish(). Scripts sit in one map shared by all items, read
// at attach for the delay and again at settle for the failure.
std::map<std::string, AVPlayerItem::Script>& scripts() {
    static std::map<std::string, AVPlayerItem::Script> m;
    return m;
}

}  // namespace

void AVPlayerItem::setScript(const std::string& url, const Script& script) { scripts()[url] = script; }
void AVPlayerItem::clearScripts() { scripts().clear(); }

AVPlayerItem::AVPlayerItem(const lang::Ptr<AVURLAsset>& asset) : asset_(asset), core_(new MoviePlayer(asset->url())) {
    core_->observer = this;
}

AVPlayerItem::~AVPlayerItem() {
    cancelTimer(settleTimer_);
    // Detached before stop(), so that stopping cannot call back into an item that is being
    // destroyed.
    core_->observer = nullptr;
    core_->stop();
}

double AVPlayerItem::duration() const { return status_ == STATUS_READY_TO_PLAY ? core_->duration() : 0; }

void AVPlayerItem::attach() {
    if (attached_) return;
    attached_ = true;
    Script script;
    auto it = scripts().find(asset_->url());
    if (it != scripts().end()) script = it->second;
    if (script.neverReady) return;
    settleTimer_ = ScheduledTimer::schedule(script.readySeconds, false, [this]() { settle(); });
}

void AVPlayerItem::settle() {
    settleTimer_.reset();
    auto it = scripts().find(asset_->url());
    if (it != scripts().end() && !it->second.failure.empty()) {
        status_ = STATUS_FAILED;
        error_ = it->second.failure;
    } else {
        core_->setLoadState(MoviePlayer::LOAD_PLAYABLE | MoviePlayer::LOAD_PLAYTHROUGH_OK);
        // A length already in the table is kept; otherwise 15 s is stored under the URL before the
        // status turns ready.
        if (core_->duration() <= 0) {
            MoviePlayer::Media media;
            media.duration = DEFAULT_DURATION;
            MoviePlayer::setMedia(asset_->url(), media);
        }
        status_ = STATUS_READY_TO_PLAY;
    }
    std::function<void()> fn = onStatusChanged;
    if (fn) fn();
}

void AVPlayerItem::failToPlayToEnd(const std::string& error) {
    error_ = error;
    core_->finish(MoviePlayer::FINISH_PLAYBACK_ERROR, nullptr);
}

void AVPlayerItem::moviePlayerDidFinish(MoviePlayer*, int reason, const MovieError*) {
    // Keeps the item alive while the callback runs, even if it drops the last other reference.
    lang::Ptr<AVPlayerItem> keep(this);
    std::function<void()> fn = reason == MoviePlayer::FINISH_PLAYBACK_ENDED ? onPlayedToEnd : onFailedToPlayToEnd;
    if (fn) fn();
}

}  // namespace platform

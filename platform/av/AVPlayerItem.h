// A player item over an asset: its status (unknown, ready to play, failed), its
// duration from the playback core's per-URL table (15 s when the table has no
// length for the URL), and its played-to-end and failed-to-play-to-end notices.
// The status settles once a player takes the item; tests script per URL a failed
// item, one that never becomes ready, or a delay. Callbacks run synchronously on
// the main thread. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <av/AVURLAsset.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <movieplayer/MoviePlayer.h>
#include <movieplayer/ScheduledTimer.h>

namespace platform {

class AVPlayerItem : public lang::Object, private MoviePlayerObserver {
public:
    enum Status { STATUS_UNKNOWN = 0, STATUS_READY_TO_PLAY = 1, STATUS_FAILED = 2 };

    // How items of a URL behave.
    struct Script {
        bool neverReady = false;  // the status stays unknown
        std::string failure;      // not empty: the status becomes failed with this error
        float readySeconds = 0;   // from being taken by a player to the status change
    };
    static void setScript(const std::string& url, const Script& script);
    static void clearScripts();

    // Seconds of a URL the playback core's table gives no length for.
    static constexpr double DEFAULT_DURATION = 15.0;

    explicit AVPlayerItem(const lang::Ptr<AVURLAsset>& asset);
    ~AVPlayerItem() override;

    const lang::Ptr<AVURLAsset>& asset() const { return asset_; }
    Status status() const { return status_; }
    const std::string& error() const { return error_; }
    // Seconds; 0 until ready to play.
    double duration() const;

    // Observers, set by the item's user; any may be empty.
    std::function<void()> onStatusChanged;
    std::function<void()> onPlayedToEnd;
    std::function<void()> onFailedToPlayToEnd;

    // The network's side: playback stops with an error before the end.
    void failToPlayToEnd(const std::string& error);

    // For AVPlayer.
    MoviePlayer& core() { return *core_; }
    void attach();

private:
    void settle();
    void moviePlayerLoadStateChanged(MoviePlayer*) override {}
    void moviePlayerPlaybackStateChanged(MoviePlayer*) override {}
    void moviePlayerDidFinish(MoviePlayer* player, int reason, const MovieError* error) override;

    lang::Ptr<AVURLAsset> asset_;
    lang::Ptr<MoviePlayer> core_;
    Status status_ = STATUS_UNKNOWN;
    std::string error_;
    bool attached_ = false;
    std::shared_ptr<ScheduledTimer> settleTimer_;
};

}  // namespace platform

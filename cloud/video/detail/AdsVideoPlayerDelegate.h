// Turns the controller's delegate messages into VideoPlayer::Listener calls, with
// the owning player as their first argument. Without a listener nothing is called.
#pragma once

#include <string>

#include <video/VideoPlayer.h>
#include <video/ZVTVideoPlayerControllerDelegate.h>

namespace qvs {
namespace ads {
namespace detail {

class AdsVideoPlayerDelegate : public ZVTVideoPlayerControllerDelegate {
public:
    explicit AdsVideoPlayerDelegate(VideoPlayer* iface) : iface_(iface) {}
    void setListener(VideoPlayer::Listener* listener) { listener_ = listener; }

    void onVideoEnded(bool failed, float percent) override {
        if (listener_) listener_->onVideoEnded(iface_, failed, percent);
    }
    void onCustomControlClicked(const char* control, float percent) override {
        if (listener_) listener_->onCustomControlClicked(iface_, control, percent);
    }
    void onVideoTrackEvent(const char* event) override {
        if (listener_) listener_->onVideoTrackEvent(iface_, event);
    }
    void onEndCardReady(bool ready) override {
        if (listener_) listener_->onEndCardReady(iface_, ready);
    }
    void onEndCardClick(const char* url) override {
        if (listener_) listener_->onEndCardClick(iface_, url);
    }
    void onEndCardTrackEvent(const char* type, const char* id) override {
        if (listener_) listener_->onEndCardTrackEvent(iface_, type, id);
    }

private:
    VideoPlayer* iface_;
    VideoPlayer::Listener* listener_ = nullptr;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs

// The ads library's video player: a facade over the full-screen player
// controller, whose events reach a Listener. Main thread only; set the listener
// before anything can happen (load, present).
#pragma once

#include <memory>
#include <string>

#include <video/VastValues.h>

namespace qvs {
namespace ads {

class ZVTVideoPlayerController;

class VideoPlayer {
public:
    class Listener {
    public:
        virtual void onVideoEnded(VideoPlayer* player, bool failed, float percentCompleted) = 0;
        virtual void onVideoTrackEvent(VideoPlayer* player, const std::string& event) = 0;
        virtual void onCustomControlClicked(VideoPlayer* player, const std::string& control,
                                            float percentCompleted) = 0;
        virtual void onEndCardReady(VideoPlayer* player, bool ready) = 0;
        virtual void onEndCardClick(VideoPlayer* player, const std::string& url) = 0;
        virtual void onEndCardTrackEvent(VideoPlayer* player, const std::string& type, const std::string& id) = 0;

    protected:
        ~Listener() = default;
    };

    VideoPlayer();
    // No listener call after this.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned.
    void setListener(Listener* listener);
    bool load(const std::string& pathOrUrl);
    void loadEndCard(const std::string& content, const std::string& standard);
    void present();
    void dismiss();
    void setMode(int mode, const std::string& properties);

    static VastValues parseVast(const std::string& text);
    static bool isSupported() { return true; }

    ZVTVideoPlayerController& controller();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ads
}  // namespace qvs

// The in-ad video of a page's "playVideo" command played by the ads' video
// player controller (with its overlay in mode 2). Main thread only.
#pragma once

#include <lang/Ptr.h>
#include <video/ZVTVideoPlayerController.h>
#include <video/ZVTVideoPlayerControllerDelegate.h>
#include <webads/AdVideoPlayer.h>

namespace qvs {
namespace ads {

class InAdVideoPlayer : public AdVideoPlayer, private ZVTVideoPlayerControllerDelegate {
public:
    // delegate: not owned.
    explicit InAdVideoPlayer(AdVideoPlayerDelegate* delegate);
    ~InAdVideoPlayer() override;

    // Makes the web ads' in-ad players of this kind.
    static void registerMaker();

    void setDelegate(AdVideoPlayerDelegate* delegate) override { delegate_ = delegate; }
    void setMode(int mode, const std::string& properties) override;
    void load(const std::string& url) override;
    // The controller presents itself over the top-most controller (the ad).
    void present(platform::ViewController& presenter) override;

    ZVTVideoPlayerController& controller() { return *controller_; }

private:
    // The controller reports the end once it is off screen.
    void onVideoEnded(bool failed, float percentCompleted) override;
    void onCustomControlClicked(const char* control, float percentCompleted) override;
    void onVideoTrackEvent(const char* event) override;
    void onEndCardReady(bool) override {}
    void onEndCardClick(const char*) override {}
    void onEndCardTrackEvent(const char*, const char*) override {}

    AdVideoPlayerDelegate* delegate_;
    lang::Ptr<ZVTVideoPlayerController> controller_;
};

}  // namespace ads
}  // namespace qvs

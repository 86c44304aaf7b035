// The ad view of full-screen video ads: progressive ("video", content is the
// file's URL) and VAST ("vast", content is a description resolved through its
// wrapper chain). It downloads the file into the content cache unless the ad is
// streamed, prepares an optional end card, plays in the video player and turns
// the player's events into the ads service's view reports. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <ads/View.h>
#include <lang/Link.h>
#include <lang/Ptr.h>
#include <video/VastChain.h>
#include <video/VastValues.h>
#include <video/VideoPlayer.h>

namespace qvs {

class ContentCache;

namespace core {
class AsyncServiceBase;
}

namespace ads {

class VideoView : public View, public VideoPlayer::Listener {
public:
    // listener: not owned; cache: the ads service's; service: the ads service's
    // base, whose worker follows VAST wrapper chains. All outlive the view.
    VideoView(ViewListener* listener, std::shared_ptr<ContentCache> cache, core::AsyncServiceBase& service);
    ~VideoView() override;

    // The video test of the view factory.
    static bool canHandle(const AdMap& ad);
    // Registers this kind's maker with the view factory.
    static void registerMaker();

    void load(const AdMap& ad) override;
    bool show(const std::string& placement) override;
    bool hide(const std::string& placement) override;
    bool isShown() const override { return shown_; }
    void unload() override;
    bool isLoading() const override { return loading_; }
    bool isReady() const override { return videoReady_; }

    // VideoPlayer::Listener
    void onVideoEnded(VideoPlayer* player, bool failed, float percentCompleted) override;
    void onVideoTrackEvent(VideoPlayer* player, const std::string& event) override;
    void onCustomControlClicked(VideoPlayer* player, const std::string& control, float percentCompleted) override;
    void onEndCardReady(VideoPlayer* player, bool ready) override;
    void onEndCardClick(VideoPlayer* player, const std::string& url) override;
    void onEndCardTrackEvent(VideoPlayer* player, const std::string& type, const std::string& id) override;

    // For tests.
    VideoPlayer* player() const { return player_.get(); }
    const VastValues& trackingLinks() const { return trackingLinks_; }
    bool isCacheable() const { return cacheable_; }
    const std::string& videoUrl() const { return videoUrl_; }

private:
    void loadVideo(const AdMap& ad, const std::string& extension);
    void onDownload(const std::string& url, bool success);
    void checkReady(bool failed);
    void onVastResult(const AdMap& ad, const VastValues& values, const std::string& video,
                      const std::string& clickThrough, int delivery);
    void track(const std::string& event);
    void reportState(int state);
    void fail(int code);
    // True for an http(s) media URL; otherwise logs, fails the load and answers false.
    bool acceptMediaUrl(const std::string& url);

    bool videoReady_ = false;
    bool endCardReady_ = false;
    bool shown_ = false;
    bool loading_ = false;
    bool linkEmbeddable_ = false;
    bool cacheable_ = true;
    bool vast_ = false;
    bool linkClickInProgress_ = false;
    int showCount_ = 0;
    int maxShows_ = 0;
    VastValues trackingLinks_;
    std::string videoUrl_;
    std::string link_;
    std::string endCard_;
    std::string storeId_;
    std::unique_ptr<VideoPlayer> player_;
    std::shared_ptr<ContentCache> contentCache_;
    core::AsyncServiceBase& service_;
    VastChain vastChain_;
    lang::Ptr<lang::event::Link> cacheLink_;
    lang::Ptr<lang::event::Link> vastLink_;
};

}  // namespace ads
}  // namespace qvs

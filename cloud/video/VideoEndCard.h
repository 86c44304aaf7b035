// The end card seam: what the video player needs of the ad web view controller
// that shows a page after the video, and how it learns of the page's events. The
// web ads install the maker; without one no end card loads.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qvs {
namespace ads {

class ZVTVideoPlayerController;

class VideoEndCardDelegate {
public:
    virtual void onWebViewPageLoaded(bool ok) = 0;
    virtual void onWebViewLinkClicked(const std::string& url) = 0;
    virtual void onWexelTrackEvent(const std::string& type, const std::string& id) = 0;

protected:
    ~VideoEndCardDelegate() = default;
};

class VideoEndCard {
public:
    virtual ~VideoEndCard() = default;
    // Null stops every further call.
    virtual void setDelegate(VideoEndCardDelegate* delegate) = 0;
    virtual void setRichMediaStandard(const std::string& standard) = 0;
    virtual void load(const std::string& url) = 0;
    virtual void loadHTML(const std::string& html, const std::string& baseUrl) = 0;
    virtual void setUIProperties(const std::string& json) = 0;
    // Shows the card over parent, then completion. When the viewer closes it the
    // card dismisses itself and parent appears again (viewWillAppear, viewDidAppear).
    virtual void present(ZVTVideoPlayerController& parent, std::function<void()> completion) = 0;
    virtual void removeViewFromSuperview() = 0;
};

// Makes an end card reporting to delegate (not owned). Main thread only.
using VideoEndCardMaker = std::function<std::unique_ptr<VideoEndCard>(VideoEndCardDelegate* delegate)>;
void setVideoEndCardMaker(VideoEndCardMaker maker);
const VideoEndCardMaker& videoEndCardMaker();

}  // namespace ads
}  // namespace qvs

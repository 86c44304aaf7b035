// The video player's end card as an ad web view controller made for the purpose:
// the page's loads, links and tracking go to the player, and when the viewer
// closes the card the player appears again. Main thread only.
#pragma once

#include <lang/Ptr.h>
#include <video/VideoEndCard.h>
#include <webads/ZVTWebViewController.h>

namespace qvs {
namespace ads {

class WebViewEndCard : public VideoEndCard, private ZVTWebViewControllerDelegate {
public:
    // delegate: not owned; null stops every call.
    explicit WebViewEndCard(VideoEndCardDelegate* delegate);
    ~WebViewEndCard() override;

    // Makes the video player's end cards of this kind.
    static void registerMaker();

    void setDelegate(VideoEndCardDelegate* delegate) override { delegate_ = delegate; }
    void setRichMediaStandard(const std::string& standard) override;
    void load(const std::string& url) override;
    void loadHTML(const std::string& html, const std::string& baseUrl) override;
    void setUIProperties(const std::string& json) override;
    void present(ZVTVideoPlayerController& parent, std::function<void()> completion) override;
    void removeViewFromSuperview() override;

    ZVTWebViewController& controller() { return *controller_; }

private:
    void onWebViewHidden() override;
    void onWebViewExpanded() override {}
    void onWebViewCollapsed() override {}
    void onWebViewLinkClicked(const std::string& url) override;
    void onWexelTrackEvent(const std::string& type, const std::string& eventId) override;
    void onVideoEnded(const std::string&, float) override {}
    void onVideoStarted() override {}
    void onWebViewPageLoaded(bool success) override;
    void onOpenAppStore(const std::string&) override {}

    VideoEndCardDelegate* delegate_;
    lang::Ptr<ZVTWebViewController> controller_;
    // The player presenting the card; it owns the card and so outlives it.
    ZVTVideoPlayerController* parent_ = nullptr;
};

}  // namespace ads
}  // namespace qvs

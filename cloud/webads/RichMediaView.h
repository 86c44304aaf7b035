// The ad view for ads shown as web pages: "rich-media" (a page from a URL),
// "inline-rich-media" (markup inside the ad, in a wrapper page) and "image" (an
// image with a link, in a wrapper page). Owns one ad web view and turns its
// events into the ads service's view reports. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <ads/View.h>
#include <webads/WebView.h>

namespace qvs {
namespace ads {

class RichMediaView : public View, private WebView::Listener {
public:
    // A link whose URL contains this is a store page (with the ad's "storeId").
    static const char* const STORE_WEB_HOST_PREFIX;

    // listener: not owned. x, y, width, height: the placement in pixels.
    RichMediaView(ViewListener* listener, bool newsFeed, int x, int y, int width, int height, float scale);
    ~RichMediaView() override;

    static bool canHandle(const AdMap& ad);
    // Makes the view factory build this kind for rich-media ads.
    static void registerMaker();

    void load(const AdMap& ad) override;
    bool show(const std::string& placement) override;
    bool hide(const std::string& placement) override;
    bool isShown() const override { return shown_; }
    void unload() override;
    bool isLoading() const override { return loading_; }
    bool isReady() const override { return ready_; }

    // For tests: the web view while there is one.
    WebView* webView() const { return webView_.get(); }
    const std::string& content() const { return content_; }
    int showCount() const { return showCount_; }
    int maxShows() const { return maxShows_; }

private:
    // WebView::Listener
    void onWebViewPageLoaded(WebView* view, bool success) override;
    void onWebViewLinkClicked(WebView* view, const std::string& url) override;
    void onWexelTrackEvent(WebView* view, const std::string& type, const std::string& eventId) override;
    void onVideoEnded(WebView* view, const std::string& videoId, float percentCompleted) override;
    void onVideoStarted(WebView* view) override;
    void onOpenAppStore(WebView* view, const std::string& storeId) override;
    void onWebViewExpanded(WebView* view) override;
    void onWebViewCollapsed(WebView* view) override;
    void onWebViewHidden(WebView* view) override;

    std::unique_ptr<WebView> webView_;
    std::string content_;
    std::string contentType_;
    std::string storeId_;
    bool ready_ = false;
    bool shown_ = false;
    bool loading_ = false;
    bool track_ = false;
    bool linkEmbeddable_ = false;
    bool interstitial_ = false;
    bool newsFeed_;
    int32_t showCount_ = 0;
    int32_t maxShows_ = 0;
    int32_t x_, y_, width_, height_;
    float scale_;
};

}  // namespace ads
}  // namespace qvs

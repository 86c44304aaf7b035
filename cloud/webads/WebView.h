// The ad web view as the rich-media view drives it: geometry in pixels, the ad's
// UI properties and rich-media standard, a URL or HTML load, show and hide, and a
// listener for what the page and the viewer do. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace qvs {
namespace ads {

class ZVTWebViewController;

class WebView {
public:
    class Listener {
    public:
        virtual void onWebViewPageLoaded(WebView* view, bool success) = 0;
        virtual void onWebViewLinkClicked(WebView* view, const std::string& url) = 0;
        virtual void onWexelTrackEvent(WebView* view, const std::string& type, const std::string& eventId) = 0;
        virtual void onVideoEnded(WebView* view, const std::string& videoId, float percentCompleted) = 0;
        virtual void onVideoStarted(WebView* view) = 0;
        virtual void onOpenAppStore(WebView* view, const std::string& storeId) = 0;
        virtual void onWebViewExpanded(WebView* view) = 0;
        virtual void onWebViewCollapsed(WebView* view) = 0;
        virtual void onWebViewHidden(WebView* view) = 0;

    protected:
        ~Listener() = default;
    };

    explicit WebView(bool newsFeed);
    // No listener call follows; an inline view leaves its parent.
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void setFrame(int x, int y, int width, int height);
    void setScale(float scale);
    void setUIProperties(const std::string& json);
    void setRichMediaStandard(const std::string& name);
    void loadUrl(const std::string& url);
    void loadHtml(const std::string& html);
    void show();
    void hide(bool animated);
    // listener: not owned; null is ignored.
    void setListener(Listener* listener);

    ZVTWebViewController& controller();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ads
}  // namespace qvs

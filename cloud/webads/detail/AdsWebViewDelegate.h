// Turns the controller's delegate messages into calls of the owning web view's
// listener, with the web view as first argument.
#pragma once

#include <webads/WebView.h>
#include <webads/ZVTWebViewControllerDelegate.h>

namespace qvs {
namespace ads {
namespace detail {

class AdsWebViewDelegate : public ZVTWebViewControllerDelegate {
public:
    // iface: the owning web view, not owned.
    explicit AdsWebViewDelegate(WebView* iface) : iface_(iface) {}

    void setListener(WebView::Listener* listener) { listener_ = listener; }

    void onWebViewHidden() override {
        if (listener_) listener_->onWebViewHidden(iface_);
    }
    void onWebViewExpanded() override {
        if (listener_) listener_->onWebViewExpanded(iface_);
    }
    void onWebViewCollapsed() override {
        if (listener_) listener_->onWebViewCollapsed(iface_);
    }
    void onWebViewLinkClicked(const std::string& url) override {
        if (listener_) listener_->onWebViewLinkClicked(iface_, url);
    }
    void onWexelTrackEvent(const std::string& type, const std::string& eventId) override {
        if (listener_) listener_->onWexelTrackEvent(iface_, type, eventId);
    }
    void onVideoEnded(const std::string& videoId, float percentCompleted) override {
        if (listener_) listener_->onVideoEnded(iface_, videoId, percentCompleted);
    }
    void onVideoStarted() override {
        if (listener_) listener_->onVideoStarted(iface_);
    }
    void onWebViewPageLoaded(bool success) override {
        if (listener_) listener_->onWebViewPageLoaded(iface_, success);
    }
    void onOpenAppStore(const std::string& storeId) override {
        if (listener_) listener_->onOpenAppStore(iface_, storeId);
    }

private:
    WebView* iface_;
    WebView::Listener* listener_ = nullptr;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs

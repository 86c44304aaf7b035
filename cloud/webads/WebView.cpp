/*
 * Hands calls straight to one reference-counted controller kept in a private Impl. Reports come
 * back the other way, from the controller to the adapter in Impl, which is given this WebView and
 * the listener. Set the rich-media standard before loading, because a load injects the scripts of
 * the standard in force.
 */
#include <webads/WebView.h>

#include <webads/ZVTWebViewController.h>
#include <webads/detail/AdsWebViewDelegate.h>

namespace qvs {
namespace ads {

// The controller is built with the adapter's address, so the adapter is declared first and is
// destroyed last.
struct WebView::Impl {
    detail::AdsWebViewDelegate delegate;
    lang::Ptr<ZVTWebViewController> controller;

    Impl(WebView* iface, bool newsFeed)
        : delegate(iface), controller(new ZVTWebViewController(&delegate, newsFeed)) {}
};

WebView::WebView(bool newsFeed) : impl_(new Impl(this, newsFeed)) {}

WebView::~WebView() {
    // Other holders can keep the controller alive past Impl, so its pointer to the adapter is
    // cleared before the teardown steps.
    impl_->controller->setDelegate(nullptr);
    impl_->controller->removeViewFromSuperview();
    // A full-screen controller may stay presented; it must not call back.
    impl_->controller->shutDown();
}

void WebView::setFrame(int x, int y, int width, int height) {
    impl_->controller->setFrame(x, y, width, height);
}

void WebView::setScale(float scale) { impl_->controller->setScale(scale); }

void WebView::setUIProperties(const std::string& json) { impl_->controller->setUIProperties(json); }

void WebView::setRichMediaStandard(const std::string& name) { impl_->controller->setRichMediaStandard(name); }

void WebView::loadUrl(const std::string& url) { impl_->controller->load(url); }

void WebView::loadHtml(const std::string& html) { impl_->controller->loadHTML(html, std::string()); }

void WebView::show() { impl_->controller->present(); }

void WebView::hide(bool animated) { impl_->controller->dismissAnimated(animated); }

void WebView::setListener(Listener* listener) {
    if (listener) impl_->delegate.setListener(listener);
}

ZVTWebViewController& WebView::controller() { return *impl_->controller; }

}  // namespace ads
}  // namespace qvs

// The scripted web view and the backend factory.
#include <webview/WebViewStandIn.h>

#include <algorithm>

namespace platform {
namespace {

std::vector<WebViewStandIn*>& live() {
    static std::vector<WebViewStandIn*> views;
    return views;
}

WebViewBackend::Factory& factory() {
    static WebViewBackend::Factory f;
    return f;
}

}  // namespace

lang::Ptr<WebViewBackend> WebViewBackend::create(const Rect& frame) {
    if (factory()) return factory()(frame);
    return lang::Ptr<WebViewBackend>(new WebViewStandIn(frame));
}

void WebViewBackend::setFactory(Factory f) { factory() = std::move(f); }

WebViewStandIn::WebViewStandIn(const Rect& frame) : WebViewBackend(frame) { live().push_back(this); }

WebViewStandIn::~WebViewStandIn() {
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void WebViewStandIn::loadRequest(const std::string& url) {
    url_ = url;
    html_.clear();
    ++loads_;
}

void WebViewStandIn::loadHTMLString(const std::string& html, const std::string& baseURL) {
    url_ = baseURL;
    html_ = html;
    ++loads_;
}

std::optional<std::string> WebViewStandIn::evaluateJavaScript(const std::string& script) {
    scripts_.push_back(script);
    auto it = results_.find(script);
    if (it == results_.end()) return std::nullopt;
    return it->second;
}

void WebViewStandIn::animate(const std::string& name, double duration, const std::function<void()>& changes) {
    animations_.push_back(Animation{name, duration});
    if (changes) changes();
}

void WebViewStandIn::clearRecords() {
    scripts_.clear();
    animations_.clear();
}

void WebViewStandIn::setScriptResult(const std::string& script, const std::string& result) {
    results_[script] = result;
}

void WebViewStandIn::finishLoad() {
    if (delegate()) delegate()->webViewDidFinishLoad();
}

void WebViewStandIn::failLoad(const std::string& domain, int code) {
    if (delegate()) delegate()->webViewDidFailLoad(domain, code);
}

bool WebViewStandIn::navigate(const std::string& url, int navigationType) {
    // The delegate may drop the last other reference to this view.
    lang::Ptr<WebViewStandIn> keep(this);
    const bool allowed = !delegate() || delegate()->shouldStartLoad(url, navigationType);
    if (allowed) {
        url_ = url;
        html_.clear();
        ++loads_;
    }
    return allowed;
}

const std::vector<WebViewStandIn*>& WebViewStandIn::all() { return live(); }

WebViewStandIn* WebViewStandIn::last() { return live().empty() ? nullptr : live().back(); }

}  // namespace platform

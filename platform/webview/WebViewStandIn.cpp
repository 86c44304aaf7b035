// The scripted web view, its fetch mode and the backend factory.
#include <webview/WebViewStandIn.h>

#include <algorithm>

#include <lang/EventProcessor.h>
#include <webview/detail/PageFetch.h>

namespace platform {
namespace {

// Never destroyed: a static that holds a web view may release it at exit, after
// a function-local static list would already be gone.
std::vector<WebViewStandIn*>& live() {
    static auto* views = new std::vector<WebViewStandIn*>();
    return *views;
}

WebViewBackend::Factory& factory() {
    static WebViewBackend::Factory f;
    return f;
}

// Main thread only.
bool fetchingByDefault = false;
long long fetchTimeoutMs = 60000;

}  // namespace

lang::Ptr<WebViewBackend> WebViewBackend::create(const Rect& frame) {
    if (factory()) return factory()(frame);
    return lang::Ptr<WebViewBackend>(new WebViewStandIn(frame));
}

void WebViewBackend::setFactory(Factory f) { factory() = std::move(f); }

// The Life block points back at the view without owning it. Callbacks share the block instead of
// the view, so a pending one neither keeps the view alive nor reaches a dead one.
WebViewStandIn::WebViewStandIn(const Rect& frame)
    : WebViewBackend(frame), fetching_(fetchingByDefault), life_(std::make_shared<Life>(Life{this})) {
    live().push_back(this);
}

WebViewStandIn::~WebViewStandIn() {
    // Queued calls still holding the block find null here and do nothing.
    life_->view = nullptr;
    if (fetch_) fetch_->cancel();
    auto& v = live();
    // remove keeps the order of the others, so all() stays oldest first and last() stays the
    // newest.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void WebViewStandIn::setFetchingByDefault(bool fetching) { fetchingByDefault = fetching; }

void WebViewStandIn::setFetchTimeoutMillis(long long ms) { fetchTimeoutMs = ms; }

void WebViewStandIn::loadRequest(const std::string& url) {
    // By hand the delegate's policy is not asked; the URL is just recorded.
    if (!fetching_) {
        url_ = url;
        html_.clear();
        ++loads_;
        return;
    }
    // The delegate may release the view while it answers, and fetch() still needs the members.
    lang::Ptr<WebViewStandIn> keep(this);
    // A refusal returns before fetch(), so the current page, the load count and a load under way
    // stay as they were.
    if (delegate() && !delegate()->shouldStartLoad(url, NAVIGATION_OTHER)) return;
    fetch(url);
}

void WebViewStandIn::loadHTMLString(const std::string& html, const std::string& baseURL) {
    // Must come before startHtmlLoad(): the old load's -999 is then queued ahead of the new load's
    // finish.
    cancelLoad();
    url_ = baseURL;
    html_ = html;
    ++loads_;
    if (fetching_) startHtmlLoad();
}

void WebViewStandIn::reload() {
    ++reloads_;
    if (!fetching_) return;
    if (lastLoadWasHtml_) {
        cancelLoad();
        startHtmlLoad();
        return;
    }
    if (url_.empty()) return;
    lang::Ptr<WebViewStandIn> keep(this);
    // A copy, because the delegate may start another load and change url_ while it is being asked.
    const std::string url = url_;
    if (delegate() && !delegate()->shouldStartLoad(url, NAVIGATION_RELOAD)) return;
    fetch(url);
}

void WebViewStandIn::stopLoading() {
    ++stops_;
    cancelLoad();
}

std::optional<std::string> WebViewStandIn::evaluateJavaScript(const std::string& script) {
    scripts_.push_back(script);
    auto it = results_.find(script);
    if (it == results_.end()) return std::nullopt;
    return it->second;
}

void WebViewStandIn::animate(const std::string& name, double duration, const std::function<void()>& changes) {
    animations_.push_back(Animation{name, duration});
    // Runs at once, before animate() returns; the duration is only recorded.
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
    if (!allowed) return false;
    if (fetching_) {
        fetch(url);
    } else {
        url_ = url;
        html_.clear();
        ++loads_;
    }
    return true;
}

bool WebViewStandIn::scriptNavigate(const std::string& url) {
    lang::Ptr<WebViewStandIn> keep(this);
    const bool allowed = !delegate() || delegate()->shouldStartLoad(url, NAVIGATION_OTHER);
    if (allowed) ++frameLoads_;
    return allowed;
}

void WebViewStandIn::fetch(const std::string& url) {
    cancelLoad();
    url_ = url;
    html_.clear();
    statusCode_ = 0;
    lastLoadWasHtml_ = false;
    loading_ = true;
    ++loads_;
    // Numbers this load so that late outcomes can be told apart. On a new view the first fetch
    // gets 1; a second one started meanwhile has cancelLoad() raise it to 2 and takes 3, so an
    // answer carrying 1 is dropped.
    const unsigned generation = ++generation_;
    std::shared_ptr<Life> life = life_;
    fetch_ = detail::PageFetch::start(url, fetchTimeoutMs, [life, generation](int error, net::HttpResponse& r) {
        WebViewStandIn* view = life->view;
        if (!view || view->generation_ != generation) return;
        view->pageFetched(error, r.url, r.statusCode, std::move(r.body));
    });
}

void WebViewStandIn::pageFetched(int error, const std::string& url, int status, std::string&& body) {
    lang::Ptr<WebViewStandIn> keep(this);
    // The load is marked as over before the delegate hears of it. Otherwise a new load started
    // from inside the callback would cancel this one and add a -999.
    fetch_.reset();
    loading_ = false;
    // On failure url_ stays the requested one, while html_ and statusCode_ keep the empty text and
    // 0 set by fetch().
    if (error != 0) {
        failLoad(URL_ERROR_DOMAIN, error);
        return;
    }
    if (!url.empty()) url_ = url;
    statusCode_ = status;
    html_ = std::move(body);
    finishLoad();
}

void WebViewStandIn::startHtmlLoad() {
    lastLoadWasHtml_ = true;
    loading_ = true;
    const unsigned generation = ++generation_;
    post([generation](WebViewStandIn& view) {
        // A load cancelled or replaced before the pump has an old number and must not report a
        // finish.
        if (view.generation_ != generation) return;
        view.loading_ = false;
        view.finishLoad();
    });
}

void WebViewStandIn::cancelLoad() {
    // With nothing under way there is no -999, so repeated stops report once.
    if (!loading_) return;
    loading_ = false;
    ++generation_;
    if (fetch_) {
        fetch_->cancel();
        fetch_.reset();
    }
    // Has no generation check on purpose: it must still arrive when a newer load has already
    // begun.
    post([](WebViewStandIn& view) { view.failLoad(URL_ERROR_DOMAIN, URL_ERROR_CANCELLED); });
}

void WebViewStandIn::post(std::function<void(WebViewStandIn&)> fn) {
    std::shared_ptr<Life> life = life_;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, lang::event::RUN,
                                                      std::function<void()>([life, fn]() {
                                                          if (!life->view) return;
                                                          // Holds the view until fn returns, since the
                                                          // delegate called from it may drop the last
                                                          // reference.
                                                          lang::Ptr<WebViewStandIn> keep(life->view);
                                                          fn(*life->view);
                                                      }));
}

const std::vector<WebViewStandIn*>& WebViewStandIn::all() { return live(); }

WebViewStandIn* WebViewStandIn::last() { return live().empty() ? nullptr : live().back(); }

}  // namespace platform

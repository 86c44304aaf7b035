// The scripted web view: keeps what was loaded, records every script and
// animation, answers scripts from a table tests fill, and lets tests fire
// finished and failed loads and navigations. No page is ever rendered and no
// script runs.
//
// Two modes. By hand (the default): loads only record what was asked and tests
// finish or fail them. Fetching: a URL load asks the delegate's navigation
// policy, then GETs the page through the engine's HTTP client; any HTTP answer
// finishes the load, a transport failure fails it with the URL-loading code,
// and a load cut short by stopLoading or by the next load fails with -999. HTML
// loads finish on the next pump of the default event processor. Every outcome
// reaches the delegate on the main thread, never from inside the call that
// started the load; a view destroyed first reports nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <webview/WebViewBackend.h>

namespace platform {

namespace detail {
class PageFetch;
}

class WebViewStandIn : public WebViewBackend {
public:
    struct Animation {
        std::string name;
        double duration;
    };

    explicit WebViewStandIn(const Rect& frame);
    ~WebViewStandIn() override;

    void loadRequest(const std::string& url) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    // Fetching: repeats the last load (a URL load asks the policy as a reload).
    void reload() override;
    void stopLoading() override;
    std::optional<std::string> evaluateJavaScript(const std::string& script) override;
    void animate(const std::string& name, double duration, const std::function<void()>& changes) override;
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    void setClearBackground(bool clear) override { clearBackground_ = clear; }

    // --- the mode (main thread)
    void setFetching(bool fetching) { fetching_ = fetching; }
    bool isFetching() const { return fetching_; }
    // The mode of stand-ins made from now on; by hand at start.
    static void setFetchingByDefault(bool fetching);
    // The longest time no byte of a fetched page may move before the load fails
    // with -1001, in milliseconds; 60000 at start. Applies to later fetches.
    static void setFetchTimeoutMillis(long long ms);

    // --- what happened
    const std::string& url() const { return url_; }  // the page's URL ("" before any load)
    // The HTML text of the last HTML load, or the body of the last fetched page.
    const std::string& html() const { return html_; }
    int loads() const { return loads_; }  // URL, HTML and allowed main-frame navigation loads
    int reloads() const { return reloads_; }
    int stops() const { return stops_; }
    // Fetching: a load has started and not yet reported.
    bool isLoading() const { return loading_; }
    // The HTTP status of the last fetched page; 0 before one, or when it failed.
    int statusCode() const { return statusCode_; }
    // Script navigations of frames the delegate allowed; they leave the page as it is.
    int frameLoads() const { return frameLoads_; }
    bool isOpaque() const { return opaque_; }
    bool hasClearBackground() const { return clearBackground_; }
    const std::vector<std::string>& scripts() const { return scripts_; }
    const std::vector<Animation>& animations() const { return animations_; }
    void clearRecords();

    // --- scripting the page
    // What evaluateJavaScript answers for exactly this script text.
    void setScriptResult(const std::string& script, const std::string& result);
    void finishLoad();
    void failLoad(const std::string& domain, int code);
    // A main-frame navigation: asks the delegate; when allowed (or without a
    // delegate) the URL becomes the page, fetched when fetching. Returns whether
    // it was allowed.
    bool navigate(const std::string& url, int navigationType);
    // The user taps a link on the page.
    bool tapLink(const std::string& url) { return navigate(url, NAVIGATION_LINK_CLICKED); }
    // The page's script points a frame at url (as the bridges' hidden iframe does
    // with "js-call:..."): not user-activated; an allowed one loads only in its frame.
    bool scriptNavigate(const std::string& url);

    // Every stand-in alive, oldest first.
    static const std::vector<WebViewStandIn*>& all();
    // The newest one alive; null when none.
    static WebViewStandIn* last();

private:
    // The view as queued calls see it: null once it is gone.
    struct Life {
        WebViewStandIn* view;
    };

    void fetch(const std::string& url);
    void startHtmlLoad();
    // Ends the load under way; its -999 follows on a pump.
    void cancelLoad();
    void post(std::function<void(WebViewStandIn&)> fn);
    void pageFetched(int error, const std::string& url, int status, std::string&& body);

    std::string url_;
    std::string html_;
    int loads_ = 0;
    int reloads_ = 0;
    int stops_ = 0;
    int frameLoads_ = 0;
    bool opaque_ = true;
    bool clearBackground_ = false;
    std::vector<std::string> scripts_;
    std::vector<Animation> animations_;
    std::map<std::string, std::string> results_;

    bool fetching_;
    bool loading_ = false;
    bool lastLoadWasHtml_ = false;
    int statusCode_ = 0;
    unsigned generation_ = 0;  // of the load under way; an outcome of an older one is dropped
    std::shared_ptr<detail::PageFetch> fetch_;
    std::shared_ptr<Life> life_;
};

}  // namespace platform

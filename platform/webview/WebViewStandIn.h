// The scripted web view: keeps what was loaded, records every script and
// animation, answers scripts from a table tests fill, and lets tests fire
// finished and failed loads and navigations. No page is ever rendered.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <webview/WebViewBackend.h>

namespace platform {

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
    void reload() override { ++reloads_; }
    void stopLoading() override { ++stops_; }
    std::optional<std::string> evaluateJavaScript(const std::string& script) override;
    void animate(const std::string& name, double duration, const std::function<void()>& changes) override;
    void setOpaque(bool opaque) override { opaque_ = opaque; }
    void setClearBackground(bool clear) override { clearBackground_ = clear; }

    // --- what happened
    const std::string& url() const { return url_; }  // the page's URL ("" before any load)
    const std::string& html() const { return html_; }  // the HTML text of the last HTML load
    int loads() const { return loads_; }  // URL, HTML and allowed navigation loads
    int reloads() const { return reloads_; }
    int stops() const { return stops_; }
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
    // Asks the delegate; when allowed (or without a delegate) the URL becomes the
    // page. Returns whether it was allowed.
    bool navigate(const std::string& url, int navigationType);

    // Every stand-in alive, oldest first.
    static const std::vector<WebViewStandIn*>& all();
    // The newest one alive; null when none.
    static WebViewStandIn* last();

private:
    std::string url_;
    std::string html_;
    int loads_ = 0;
    int reloads_ = 0;
    int stops_ = 0;
    bool opaque_ = true;
    bool clearBackground_ = false;
    std::vector<std::string> scripts_;
    std::vector<Animation> animations_;
    std::map<std::string, std::string> results_;
};

}  // namespace platform

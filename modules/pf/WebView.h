// A web page laid over the game: loads a URL or a bundle page, fades in, hides,
// moves and resizes in pixels (divided by the device's scale into points), runs
// scripts in the page, and reports to one pf::WebViewListener. Main thread only.
#pragma once

#include <memory>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/WebViewListener.h>

namespace pf {

class QXWebViewController;

class WebView : public lang::Object {
public:
    // Pixels. The view joins the key window's root view, invisible until show.
    WebView(int x, int y, int width, int height, bool transparentBackground);
    // Leaves the screen and detaches the listener (which it does not delete).
    ~WebView() override;

    void loadUrl(const std::string& url);
    // path: "directory/name.extension" in the bundle folder.
    void loadLocalUrl(const std::string& path);
    void reload();
    void show();
    void hide();
    void relocate(int x, int y);
    void resize(int width, int height);

    // Null does nothing.
    void setListener(WebViewListener* listener);
    WebViewListener* getListener() const;

    // Runs the script now; null when the page gives no string.
    std::unique_ptr<std::string> executeJavaScript(const std::string& script);
    // Runs the script later, from the page's own timer queue.
    void asyncExecuteJavaScript(const std::string& script);

    static bool isSupported();

    QXWebViewController* controller() const { return controller_.get(); }

    // Lua registry references of the Lua binding's callbacks; -1: none.
    int pageLoadedCallbackRef = -1;
    int linkClickedCallbackRef = -1;

private:
    lang::Ptr<QXWebViewController> controller_;
};

}  // namespace pf

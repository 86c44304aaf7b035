// The listener of a web view made from Lua: turns its events into protected Lua
// calls in the state that made it (the page-loaded and link-clicked callbacks,
// and the page's calls into the table at callTablePath). Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include <pf/WebViewListener.h>

namespace pf {

class WebViewLuaListener : public WebViewListener {
public:
    // L must outlive the listener. handleRef: registry reference to the Lua handle
    // pushed with every event; released by the destructor.
    WebViewLuaListener(lua_State* L, int handleRef);
    ~WebViewLuaListener() override;

    void onPageLoaded(bool success, const std::string& title, WebView* view) override;
    int onLinkClicked(const std::string& url, WebView* view) override;
    void onCallFromJavaScript(const std::string& message, WebView* view) override;

    lua_State* luaState;
    // Dotted path of the table whose functions the page may call; "": none.
    std::string callTablePath;

    // Frees the listener now, or when its event in progress returns (a callback
    // may delete the web view that is reporting). releaseHandle false leaves the
    // handle's registry reference alone (the state is closing).
    void dispose(bool releaseHandle);

private:
    struct EventScope;

    void logError(const char* label);

    // callTablePath split at "." without empty pieces, as of splitPath_.
    std::string splitPath_;
    std::vector<std::string> pathPieces_;
    int handleRef_;
    // The closure that looks the path up and calls (its upvalue: &pathPieces_),
    // made on the first call from the page.
    int dispatcherRef_ = LUA_NOREF;
    int depth_ = 0;          // events in progress
    bool disposed_ = false;  // free when depth_ returns to 0
};

}  // namespace pf

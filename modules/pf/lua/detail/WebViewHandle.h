// The Lua handle of a web view: a full userdata box with the metatable
// "wexel.webview". The box owns the web view and its Lua listener until
// "delete" (or the state's close) clears it.
#pragma once

#include <lang/Ptr.h>
#include <pf/WebView.h>

namespace pf {

class WebViewLuaListener;

namespace detail {

struct WebViewHandle {
    lang::Ptr<WebView> view;               // null once deleted
    WebViewLuaListener* listener = nullptr;  // owned; null once deleted
};

}  // namespace detail
}  // namespace pf

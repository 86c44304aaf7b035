// Registers the global table "WebView" (WebView.new and the load codes) and the
// handle metatable "wexel.webview" with the thirteen web-view methods in a Lua
// state, once per state. Handles are full userdata: "delete" clears a handle,
// and every method refuses a cleared one with a Lua error.
#pragma once

#include <lua/LuaObject.h>
#include <lua/LuaState.h>

namespace pf {

class WebViewLuaInterface : public lua::LuaObject {
public:
    static constexpr const char* METATABLE = "wexel.webview";

    explicit WebViewLuaInterface(lua::LuaState* state);
    // Unregisters nothing: handles made earlier stay usable.
    ~WebViewLuaInterface() override;

    lua::LuaState* state() const { return state_; }

private:
    lua::LuaState* state_;
};

}  // namespace pf

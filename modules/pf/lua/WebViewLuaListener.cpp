// Web-view events as protected Lua calls.
#include <pf/lua/WebViewLuaListener.h>

#include <cstdlib>

#include <lauxlib.h>

#include <lang/Log.h>
#include <lang/Strings.h>
#include <pf/JavaScriptCall.h>
#include <pf/WebView.h>

namespace pf {
namespace {

// Each web-view event passes its early-return guards, opens an EventScope, reserves Lua stack,
// pushes a function with its arguments and runs it through lua_pcall; logError takes the error
// value of a failed call. Calls from the page go through callFromPage, a closure kept in the
// registry, so that the lookup of table and function is protected too. The scopes count events in
// progress in depth_, and dispose leaves the deletion to the outermost scope when a callback
// triggers it.
const char* const TAG = "WebView Lua";

// In the protected call: (name, arguments...) with the path's pieces (a
// std::vector<std::string>, non-empty pieces only) as the light-userdata
// upvalue; looks the function up in the table at the path and calls it.
int callFromPage(lua_State* L) {
    const auto& pieces = *static_cast<const std::vector<std::string>*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int nargs = lua_gettop(L) - 1;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (size_t i = 0; i < pieces.size(); ++i) {
        lua_getfield(L, -1, pieces[i].c_str());
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            // The message names the path up to the piece that failed: Game.leaf with leaf = 3
            // gives 'Game.leaf', while Nope.Web without a Nope gives just 'Nope'.
            std::string reached;
            for (size_t k = 0; k <= i; ++k) reached += (k ? "." : "") + pieces[k];
            return luaL_error(L, "'%s' is not a table", reached.c_str());
        }
    }
    // With two arguments the stack goes from name, a, b, table to function, a, b, table, and
    // lua_settop(3) then cuts the table off. A missing function is nil here, so lua_call raises an
    // error that the outer lua_pcall catches.
    lua_pushvalue(L, 1);
    lua_gettable(L, -2);
    lua_replace(L, 1);  // the function where the name was
    lua_settop(L, 1 + nargs);
    lua_call(L, nargs, 0);
    return 0;
}

}  // namespace

// Must stay open until the handler's last use of a member, because closing the outermost scope may
// delete the listener.
struct WebViewLuaListener::EventScope {
    explicit EventScope(WebViewLuaListener* l) : listener(l) { ++listener->depth_; }
    ~EventScope() {
        if (--listener->depth_ == 0 && listener->disposed_) delete listener;
    }
    WebViewLuaListener* listener;
};

WebViewLuaListener::WebViewLuaListener(lua_State* L, int handleRef) : luaState(L), handleRef_(handleRef) {}

WebViewLuaListener::~WebViewLuaListener() = default;

// The caller must drop its pointer after this call. Setting the references to LUA_NOREF keeps a
// second dispose during the same event from releasing them twice, since luaL_unref ignores
// negative values.
void WebViewLuaListener::dispose(bool releaseHandle) {
    if (releaseHandle) {
        luaL_unref(luaState, LUA_REGISTRYINDEX, handleRef_);
        luaL_unref(luaState, LUA_REGISTRYINDEX, dispatcherRef_);
    }
    handleRef_ = LUA_NOREF;
    dispatcherRef_ = LUA_NOREF;
    if (depth_ > 0)
        disposed_ = true;
    else
        delete this;
}

void WebViewLuaListener::logError(const char* label) {
    // Null for a value that is neither string nor number: error({}) is logged as "(error object is
    // a table value)". The text is copied before the pop, after which Lua may collect it.
    const char* message = lua_tostring(luaState, -1);
    const std::string text =
        message ? std::string(message)
                : lang::format("(error object is a %s value)", luaL_typename(luaState, -1));
    lang::log::log(TAG, __FILE__, label, __LINE__, lang::log::ERROR, "Error: %s", text.c_str());
    lua_pop(luaState, 1);
}

void WebViewLuaListener::onPageLoaded(bool success, const std::string& title, WebView* view) {
    if (!view || view->pageLoadedCallbackRef == -1 || disposed_) return;
    EventScope scope(this);
    lua_State* L = luaState;
    if (!lua_checkstack(L, 4)) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, view->pageLoadedCallbackRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handleRef_);
    lua_pushboolean(L, success ? 1 : 0);
    lua_pushlstring(L, title.data(), title.size());
    if (lua_pcall(L, 3, 0, 0) != 0) logError("onWebViewPageLoaded");
}

// Every early exit and every failure answers LOAD_PAGE_INTO_WEBVIEW, so a broken callback does not
// block navigation.
int WebViewLuaListener::onLinkClicked(const std::string& url, WebView* view) {
    if (!view || view->linkClickedCallbackRef == -1 || disposed_) return LOAD_PAGE_INTO_WEBVIEW;
    EventScope scope(this);
    lua_State* L = luaState;
    if (!lua_checkstack(L, 3)) return LOAD_PAGE_INTO_WEBVIEW;
    lua_rawgeti(L, LUA_REGISTRYINDEX, view->linkClickedCallbackRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handleRef_);
    lua_pushlstring(L, url.data(), url.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        logError("onWebViewLinkClicked");
        return LOAD_PAGE_INTO_WEBVIEW;
    }
    // Numeric strings convert too, so the text codes of the WebView table work. No result, or a
    // text like 'x', gives 0, which counts as DONT_LOAD_PAGE.
    const lua_Integer code = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (code == DONT_LOAD_PAGE || code == LOAD_PAGE_INTO_WEBVIEW || code == LOAD_PAGE_INTO_EXTERNAL_BROWSER)
        return static_cast<int>(code);
    lang::log::log(TAG, __FILE__, "onWebViewLinkClicked", __LINE__, lang::log::ERROR,
                   "Unknown return code from onLinkClicked()");
    return LOAD_PAGE_INTO_WEBVIEW;
}

void WebViewLuaListener::onCallFromJavaScript(const std::string& message, WebView*) {
    if (callTablePath.empty() || disposed_) return;
    const JavaScriptCall call = parseJavaScriptCall(message);
    if (!call.valid) return;
    EventScope scope(this);
    lua_State* L = luaState;
    const int nargs = static_cast<int>(call.arguments.size());
    if (!lua_checkstack(L, nargs + 4)) {
        lang::log::log(TAG, __FILE__, "onWebViewCallFromJavaScript", __LINE__, lang::log::ERROR,
                       "Error: too many arguments (%d) in a call from the page", nargs);
        return;
    }
    // The vector is refilled in place: the dispatcher closure holds its address, so it sees a new
    // path without being made again.
    if (callTablePath != splitPath_) {
        splitPath_ = callTablePath;
        pathPieces_.clear();
        for (std::string& piece : lang::split(callTablePath, "."))
            if (!piece.empty()) pathPieces_.push_back(std::move(piece));
    }
    const int top = lua_gettop(L);
    if (dispatcherRef_ == LUA_NOREF) {
        lua_pushlightuserdata(L, &pathPieces_);
        lua_pushcclosure(L, callFromPage, 1);
        dispatcherRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, dispatcherRef_);
    lua_pushlstring(L, call.functionName.data(), call.functionName.size());
    for (int i = 0; i < nargs; ++i) {
        const std::string& a = call.arguments[static_cast<size_t>(i)];
        if (call.isNumber[static_cast<size_t>(i)])
            lua_pushnumber(L, static_cast<lua_Number>(std::atof(a.c_str())));
        else
            lua_pushlstring(L, a.data(), a.size());
    }
    if (lua_pcall(L, nargs + 1, 0, 0) != 0) logError("onWebViewCallFromJavaScript");
    lua_settop(L, top);
}

}  // namespace pf

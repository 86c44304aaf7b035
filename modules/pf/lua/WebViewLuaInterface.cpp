// The table "WebView", the handle metatable and its methods.
#include <pf/lua/WebViewLuaInterface.h>

#include <new>
#include <string>

#include <lauxlib.h>

#include <lua/LuaStackGuard.h>
#include <pf/WebView.h>
#include <pf/lua/WebViewLuaListener.h>
#include <pf/lua/detail/WebViewHandle.h>

namespace pf {
namespace {

using detail::WebViewHandle;

// Registry key (its address) marking a state where "WebView" is registered.
const char registeredKey = 0;

// Gives Lua a "WebView" table whose "new" returns a handle, a userdata holding the view and its
// listener, with methods found through a shared metatable. A registry reference taken in newView
// keeps the handle from being collected while a script holds no variable for it. The methods go
// through checkHandle, which raises a Lua error for a wrong type or a deleted view, so they can
// use the view directly. clearHandle does the teardown for both "delete" and garbage collection.
WebViewHandle* checkHandle(lua_State* L) {
    auto* h = static_cast<WebViewHandle*>(luaL_checkudata(L, 1, WebViewLuaInterface::METATABLE));
    if (!h->view) luaL_error(L, "WebView used after delete");
    return h;
}

// A missing or non-numeric argument becomes 0 and raises no error.
int toInt(lua_State* L, int index) { return static_cast<int>(lua_tointeger(L, index)); }

std::string checkText(lua_State* L, int index) {
    size_t size = 0;
    const char* s = luaL_checklstring(L, index, &size);
    // Copied by length, so text with zero bytes inside stays whole.
    return std::string(s, size);
}

void releaseCallback(lua_State* L, int& ref) {
    if (ref != -1) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    // The reset matters because luaL_ref may hand out a freed number again; releasing it twice
    // would drop someone else's value.
    ref = -1;
}

// Frees what the handle owns. releaseRefs false when the state is closing.
void clearHandle(lua_State* L, WebViewHandle* h, bool releaseRefs) {
    if (!h->view) return;
    // The local reference keeps the view usable while the handle is emptied. From then on the
    // handle counts as deleted, and a second call returns at once.
    lang::Ptr<WebView> view = h->view;
    WebViewLuaListener* listener = h->listener;
    h->view = nullptr;
    h->listener = nullptr;
    if (releaseRefs) {
        releaseCallback(L, view->pageLoadedCallbackRef);
        releaseCallback(L, view->linkClickedCallbackRef);
    }
    view->pageLoadedCallbackRef = -1;
    view->linkClickedCallbackRef = -1;
    view = nullptr;  // leaves the screen and detaches the listener
    if (listener) listener->dispose(releaseRefs);
}

int newView(lua_State* L) {
    const int x = toInt(L, 1), y = toInt(L, 2), w = toInt(L, 3), h = toInt(L, 4);
    void* memory = lua_newuserdata(L, sizeof(WebViewHandle));
    auto* handle = new (memory) WebViewHandle();
    luaL_getmetatable(L, WebViewLuaInterface::METATABLE);
    // From here on the collector may call collect for this handle. It is already constructed, and
    // clearHandle returns early while its view is null.
    lua_setmetatable(L, -2);
    handle->view = new WebView(x, y, w, h, true);
    // luaL_ref pops the value it stores, so a copy is pushed and the handle itself remains as the
    // return value.
    lua_pushvalue(L, -1);
    const int handleRef = luaL_ref(L, LUA_REGISTRYINDEX);
    handle->listener = new WebViewLuaListener(L, handleRef);
    handle->view->setListener(handle->listener);
    return 1;
}

int collect(lua_State* L) {
    // checkHandle would not do here: it raises an error for a handle that "delete" has already
    // emptied.
    auto* h = static_cast<WebViewHandle*>(lua_touserdata(L, 1));
    // Reached only once no reference is left: after "delete", or when the state closes.
    clearHandle(L, h, false);
    // Lua frees the memory block itself, so just the destructor is run.
    h->~WebViewHandle();
    return 0;
}

int deleteView(lua_State* L) {
    clearHandle(L, checkHandle(L), true);
    return 0;
}

int show(lua_State* L) {
    checkHandle(L)->view->show();
    return 0;
}

int hide(lua_State* L) {
    checkHandle(L)->view->hide();
    return 0;
}

int setPosition(lua_State* L) {
    checkHandle(L)->view->relocate(toInt(L, 2), toInt(L, 3));
    return 0;
}

int setSize(lua_State* L) {
    checkHandle(L)->view->resize(toInt(L, 2), toInt(L, 3));
    return 0;
}

int loadPage(lua_State* L) {
    WebViewHandle* h = checkHandle(L);
    h->view->loadUrl(checkText(L, 2));
    return 0;
}

int loadLocalPage(lua_State* L) {
    WebViewHandle* h = checkHandle(L);
    h->view->loadLocalUrl(checkText(L, 2));
    return 0;
}

int reloadPage(lua_State* L) {
    checkHandle(L)->view->reload();
    return 0;
}

// Serves both setters; the member pointer picks the reference to change. The old callback is
// released first, so nil or another non-function simply clears it.
void setCallback(lua_State* L, int WebView::*field) {
    WebViewHandle* h = checkHandle(L);
    int& ref = (*h->view).*field;
    releaseCallback(L, ref);
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

int setOnLinkClickedCallback(lua_State* L) {
    setCallback(L, &WebView::linkClickedCallbackRef);
    return 0;
}

int setOnPageLoadedCallback(lua_State* L) {
    setCallback(L, &WebView::pageLoadedCallbackRef);
    return 0;
}

int allowCallsFromJavaScript(lua_State* L) {
    WebViewHandle* h = checkHandle(L);
    h->listener->callTablePath = checkText(L, 2);
    return 0;
}

int executeJavaScript(lua_State* L) {
    WebViewHandle* h = checkHandle(L);
    const std::string script = checkText(L, 2);
    std::unique_ptr<std::string> result = h->view->executeJavaScript(script);
    // A script gets "" both for an empty result and for no result.
    if (result)
        lua_pushlstring(L, result->data(), result->size());
    else
        lua_pushliteral(L, "");
    return 1;
}

int asyncExecuteJavaScript(lua_State* L) {
    WebViewHandle* h = checkHandle(L);
    h->view->asyncExecuteJavaScript(checkText(L, 2));
    return 0;
}

const luaL_Reg methods[] = {
    {"delete", deleteView},
    {"show", show},
    {"hide", hide},
    {"setPosition", setPosition},
    {"setSize", setSize},
    {"loadPage", loadPage},
    {"loadLocalPage", loadLocalPage},
    {"reloadPage", reloadPage},
    {"setOnLinkClickedCallback", setOnLinkClickedCallback},
    {"setOnPageLoadedCallback", setOnPageLoadedCallback},
    {"allowCallsFromJavaScript", allowCallsFromJavaScript},
    {"executeJavaScript", executeJavaScript},
    {"asyncExecuteJavaScript", asyncExecuteJavaScript},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"new", newView},
    {nullptr, nullptr},
};

}  // namespace

WebViewLuaInterface::WebViewLuaInterface(lua::LuaState* state) : lua::LuaObject(state), state_(state) {
    if (!WebView::isSupported()) return;
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(L);
    luaL_checkstack(L, 4, "WebViewLuaInterface");
    lua_pushlightuserdata(L, const_cast<char*>(&registeredKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool registered = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    // A second interface on the same state stops here and leaves the existing table and metatable
    // alone.
    if (registered) return;

    luaL_newmetatable(L, METATABLE);
    lua_pushvalue(L, -1);
    // With the metatable as its own "__index", a call such as handle:show() finds the methods
    // entered below.
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, collect);
    lua_setfield(L, -2, "__gc");
    // A null name makes luaL_register fill the table on top of the stack, here the metatable.
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);

    luaL_register(L, "WebView", functions);
    // The load codes are strings in Lua, and "1" == 1 is false there, so scripts should compare
    // with these names and not with numbers.
    lua_pushliteral(L, "0");
    lua_setfield(L, -2, "DONT_LOAD_PAGE");
    lua_pushliteral(L, "1");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_WEBVIEW");
    lua_pushliteral(L, "2");
    lua_setfield(L, -2, "LOAD_PAGE_INTO_EXTERNAL_BROWSER");
    lua_pop(L, 1);

    // Marked last, so a Lua error during the setup leaves the state unregistered.
    lua_pushlightuserdata(L, const_cast<char*>(&registeredKey));
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

WebViewLuaInterface::~WebViewLuaInterface() = default;

}  // namespace pf

// The "WebView" Lua table over the scripted web view.
#include <lua/test/LuaTestSupport.h>

#include <functional>

#include <launcher/UrlLauncher.h>
#include <pf/WebView.h>
#include <pf/lua/WebViewLuaInterface.h>
#include <webview/WebViewStandIn.h>

namespace {

class WebViewLuaTest : public lua::test::LuaTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the interface needs its Lua state. startTop is read
        // last, so whatever registration leaves on the stack is not blamed on a test.
        LuaTest::SetUp();
        platform::UrlLauncher::setRecorder(&opened);
        iface = std::make_unique<pf::WebViewLuaInterface>(state.get());
        startTop = state->getTop();
    }
    void TearDown() override {
        // The interface keeps a bare pointer to the state, so it goes before the base fixture
        // tears down. The recorder is unset because it points at a member of this fixture.
        iface.reset();
        LuaTest::TearDown();
        platform::UrlLauncher::setRecorder(nullptr);
    }

    // A view made from Lua as global v; its stand-in.
    platform::WebViewStandIn* makeView() {
        run("v = WebView.new(0, 0, 100, 100)");
        return platform::WebViewStandIn::last();
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        // This tag is the one the listener logs under; records from other sources would otherwise
        // upset the exact counts in the tests.
        for (const auto& r : logs.records)
            if (r.tag == "WebView Lua") out.push_back(r.message);
        return out;
    }

    platform::UrlLauncher::Recorder opened;
    std::unique_ptr<pf::WebViewLuaInterface> iface;
};

TEST_F(WebViewLuaTest, TableCodesAndMetatable) {
    EXPECT_EQ(eval("WebView.DONT_LOAD_PAGE"), "0");
    EXPECT_EQ(eval("WebView.LOAD_PAGE_INTO_WEBVIEW"), "1");
    EXPECT_EQ(eval("WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER"), "2");
    // eval returns text, so "0" above would match a number as well; the type needs its own check.
    EXPECT_EQ(eval("type(WebView.DONT_LOAD_PAGE)"), "string");
    // Keys starting with two underscores are metamethods and are not counted. The count catches an
    // extra method, and the list of names below catches a missing or renamed one, so a new method
    // means changing both.
    run("local n = 0 "
        "names = {} for k in pairs(getmetatable(WebView.new(0,0,1,1))) do "
        "if k:sub(1,2) ~= '__' then n = n + 1 names[#names+1] = k end end count = n");
    EXPECT_EQ(eval("count"), "13");
    // The metatable is its own __index, which is what lets v:show() find the method through the
    // handle.
    EXPECT_EQ(eval("getmetatable(WebView.new(0,0,1,1)).__index == getmetatable(WebView.new(0,0,1,1))"), "true");
    for (const char* m : {"delete", "show", "hide", "setPosition", "setSize", "loadPage", "loadLocalPage",
                          "reloadPage", "setOnLinkClickedCallback", "setOnPageLoadedCallback",
                          "allowCallsFromJavaScript", "executeJavaScript", "asyncExecuteJavaScript"})
        EXPECT_EQ(eval(std::string("type(getmetatable(WebView.new(0,0,1,1)).") + m + ")"), "function") << m;
}

TEST_F(WebViewLuaTest, NewLoadShowAndThePageLoadedCallback) {
    platform::WebViewStandIn* page = makeView();
    // The title handed to the callback is the result of this script, so it has to be set before
    // the load finishes.
    page->setScriptResult("document.title", "Welcome");
    run("got = nil v:setOnPageLoadedCallback(function(view, ok, title) got = {view == v, ok, title} end) "
        "v:loadPage('https://example.org/') v:show()");
    EXPECT_EQ(page->url(), "https://example.org/");
    EXPECT_EQ(page->alpha(), 1.0f);
    EXPECT_FALSE(page->isOpaque());
    page->finishLoad();
    EXPECT_EQ(eval("got[1]"), "true") << "the same handle";
    EXPECT_EQ(eval("got[2]"), "true");
    EXPECT_EQ(eval("got[3]"), "Welcome");
    // A failed load calls the same callback with false and an empty title, although the script
    // result is still set.
    page->failLoad("X", 1);
    EXPECT_EQ(eval("got[2]"), "false");
    EXPECT_EQ(eval("got[3]"), "");
}

TEST_F(WebViewLuaTest, LinkCallbackResults) {
    platform::WebViewStandIn* page = makeView();
    run("v:loadPage('https://example.org/start')");
    struct Case {
        const char* body;
        bool loads;
        bool external;
        bool unknownLogged;
    };
    // The first flag is what navigate returns, the second whether the URL went to the launcher.
    // For example, "return 5" is none of the codes 0, 1 and 2, so it is logged and the page loads
    // in the view, while 'x' converts to 0 and blocks the load.
    const Case cases[] = {
        {"return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER", false, true, false},
        {"return WebView.DONT_LOAD_PAGE", false, false, false},
        {"", false, false, false},  // nothing: 0
        {"return 'x'", false, false, false},
        {"return 1", true, false, false},
        {"return 5", true, false, true},
        {"error('boom')", true, false, false},
        {"error({})", true, false, false},
    };
    for (const Case& c : cases) {
        run(std::string("v:setOnLinkClickedCallback(function(view, url) seen = url ") + c.body + " end)");
        // Cleared after the callback is installed, so the counts below belong to this one
        // navigation.
        opened.opened.clear();
        logs.records.clear();
        const std::string url = "https://example.org/next";
        EXPECT_EQ(page->navigate(url, platform::NAVIGATION_LINK_CLICKED), c.loads) << c.body;
        EXPECT_EQ(opened.opened.size(), c.external ? 1u : 0u) << c.body;
        const auto e = errors();
        if (c.unknownLogged) {
            EXPECT_EQ(e, std::vector<std::string>{"Unknown return code from onLinkClicked()"});
        }
        if (std::string(c.body).find("error") == 0) {
            ASSERT_EQ(e.size(), 1u) << c.body;
            EXPECT_EQ(e[0].rfind("Error: ", 0), 0u) << e[0];
        }
        // seen is assigned before the case's body runs, so this proves that the callback was
        // called even where it then raised an error.
        EXPECT_EQ(eval("seen"), url);
        EXPECT_EQ(state->getTop(), startTop);
    }
    // Setting nil removes the callback, and a click then loads in the view as if none had been
    // set.
    run("v:setOnLinkClickedCallback(nil)");
    EXPECT_TRUE(page->navigate("https://example.org/free", platform::NAVIGATION_LINK_CLICKED));
}

TEST_F(WebViewLuaTest, CallsFromThePage) {
    platform::WebViewStandIn* page = makeView();
    // select('#', ...) counts the arguments really passed, so a call without arguments can be told
    // from one with an extra value.
    run("Game = {Web = {}} calls = {} "
        "function Game.Web.onScore(...) calls[#calls+1] = {n = select('#', ...), ...} end "
        "function Game.Web.ping(...) calls[#calls+1] = {n = select('#', ...), ...} end");
    page->navigate("js-call:onScore('abc', 12.5)", platform::NAVIGATION_OTHER);
    EXPECT_EQ(eval("#calls"), "0") << "no path allowed yet";
    run("v:allowCallsFromJavaScript('Game.Web')");
    // Five messages make four calls and no log entry, so a message that does not parse as a call
    // is dropped silently.
    for (const char* m : {"onScore('abc', 12.5)", "ping()", "ping", "ping( )", "onScore('a,b')"})
        page->navigate(std::string("js-call:") + m, platform::NAVIGATION_OTHER);
    EXPECT_EQ(eval("#calls"), "4");
    EXPECT_EQ(eval("calls[1].n .. type(calls[1][1]) .. calls[1][1] .. type(calls[1][2]) .. calls[1][2]"),
              "2stringabcnumber12.5");
    EXPECT_EQ(eval("calls[2].n"), "0");
    EXPECT_EQ(eval("calls[3].n .. type(calls[3][1]) .. calls[3][1]"), "1number0");
    // The comma splits even inside quotes: onScore('a,b') arrives as a and a second piece that is
    // no quoted text, which atof turns into the number 0.
    EXPECT_EQ(eval("calls[4].n .. calls[4][1] .. type(calls[4][2]) .. calls[4][2]"), "2anumber0");
    EXPECT_TRUE(errors().empty());
    run("v:allowCallsFromJavaScript('')");
    page->navigate("js-call:ping()", platform::NAVIGATION_OTHER);
    EXPECT_EQ(eval("#calls"), "4");
}

TEST_F(WebViewLuaTest, BadCallPathsAndFunctionsAreLoggedInsideTheProtectedCall) {
    platform::WebViewStandIn* page = makeView();
    run("Game = {Web = {ok = function() hit = (hit or 0) + 1 end}, leaf = 3}");
    // Paired by index with calls. The first three paths stop at something that is not a table
    // (nil, the number 3, a function); the last one is good but the function is missing, so the
    // error comes from calling nil. The fourth reaches ok, which is why hit ends at 1.
    const char* paths[] = {"Nope.Web", "Game.leaf", "Game.Web.ok", ".Game..Web.", "Game.Web"};
    const char* calls[] = {"ok()", "ok()", "ok()", "ok()", "missing()"};
    for (size_t i = 0; i < 5; ++i) {
        logs.records.clear();
        run(std::string("v:allowCallsFromJavaScript('") + paths[i] + "')");
        page->navigate(std::string("js-call:") + calls[i], platform::NAVIGATION_OTHER);
        EXPECT_EQ(state->getTop(), startTop) << paths[i];
        if (i == 3) {
            EXPECT_TRUE(errors().empty()) << "empty pieces are skipped";
        } else {
            ASSERT_EQ(errors().size(), 1u) << paths[i];
            EXPECT_EQ(errors()[0].rfind("Error: ", 0), 0u);
        }
    }
    EXPECT_EQ(eval("hit"), "1");
}

TEST_F(WebViewLuaTest, ExecuteJavaScriptResults) {
    platform::WebViewStandIn* page = makeView();
    page->setScriptResult("1+1", "2");
    EXPECT_EQ(eval("v:executeJavaScript('1+1')"), "2");
    // The brackets make an empty result visible; a nil would raise an error in the concatenation
    // instead.
    EXPECT_EQ(eval("'[' .. v:executeJavaScript('nothing') .. ']'"), "[]");
    // The code is wrapped in a function and started by a zero timeout, so the script handed to the
    // page returns before go() runs.
    run("v:asyncExecuteJavaScript('go()')");
    EXPECT_EQ(page->scripts().back(), "function webViewAsyncExecute() {go()}; setTimeout(webViewAsyncExecute, 0);");
}

TEST_F(WebViewLuaTest, GeometryAndReload) {
    platform::WebViewStandIn* page = makeView();
    run("v:setPosition(7, 'x') v:setSize(30, 40) v:reloadPage() v:hide()");
    // The text given for y raises no error and y is 0. Position and size are set separately, and
    // setSize keeps the 7 set before it.
    EXPECT_EQ(page->frame(), (platform::Rect{7, 0, 30, 40}));
    EXPECT_EQ(page->reloads(), 1);
}

// The refusal test calls each of these with bad handles; a method added to the metatable needs an
// entry here to be covered.
const char* const METHODS[] = {"delete", "show", "hide", "setPosition", "setSize", "loadPage", "loadLocalPage",
                               "reloadPage", "setOnLinkClickedCallback", "setOnPageLoadedCallback",
                               "allowCallsFromJavaScript", "executeJavaScript", "asyncExecuteJavaScript"};

// The message of the LuaException that running code raises; "" when none.
std::string raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const lua::LuaException& e) {
        return e.what();
    }
    return std::string();
}

TEST_F(WebViewLuaTest, EveryMethodRefusesWhatIsNotALiveHandle) {
    makeView();
    run("d = WebView.new(0,0,1,1) d:delete() mt = getmetatable(v)");
    lua_pushlightuserdata(L, iface.get());  // an object's key 0 is a light userdata
    lua_setglobal(L, "light");
    // A full userdata without the web-view metatable: it has the right Lua type, so just the
    // metatable tells it from a handle.
    lua_newuserdata(L, 16);
    lua_setglobal(L, "full");
    struct Case {
        const char* handle;
        const char* expected;
    };
    const Case cases[] = {
        {"", "wexel.webview expected, got no value"},
        {"5", "wexel.webview expected, got number"},
        {"'text'", "wexel.webview expected, got string"},
        {"{}", "wexel.webview expected, got table"},
        {"mt", "wexel.webview expected, got table"},
        {"light", "wexel.webview expected, got userdata"},
        {"full", "wexel.webview expected, got userdata"},
        {"d", "WebView used after delete"},
    };
    for (const char* m : METHODS) {
        for (const Case& c : cases) {
            // Called with a dot, so the bad value takes the place of self: "v.show(5, 'x', 1)".
            // The empty case becomes "v.show()", which passes no argument.
            const std::string code = std::string("v.") + m + "(" + c.handle + (*c.handle ? ", 'x', 1" : "") + ")";
            const std::string message = raised([&] { run(code); });
            EXPECT_NE(message.find(c.expected), std::string::npos) << code << ": " << message;
            EXPECT_EQ(state->getTop(), startTop) << code;
        }
    }
    // delete is among the methods tried, so this shows that a refused call did not act on v.
    EXPECT_EQ(eval("type(v:executeJavaScript('x'))"), "string") << "the live view is untouched";
}

TEST_F(WebViewLuaTest, TextArgumentsMustBeTexts) {
    makeView();
    for (const char* code : {"v:loadPage({})", "v:loadLocalPage(nil)", "v:allowCallsFromJavaScript()",
                             "v:executeJavaScript(print)", "v:asyncExecuteJavaScript(true)"}) {
        EXPECT_NE(raised([&] { run(code); }).find("string expected"), std::string::npos) << code;
        EXPECT_EQ(state->getTop(), startTop) << code;
    }
    run("v:loadPage(42)");  // numbers convert
    EXPECT_EQ(platform::WebViewStandIn::last()->url(), "42");
}

TEST_F(WebViewLuaTest, DeletedHandleIsRefusedAndEventsStop) {
    platform::WebViewStandIn* page = makeView();
    lang::Ptr<platform::WebViewStandIn> keep(page);
    run("v:setOnPageLoadedCallback(function() loaded = true end) v:delete()");
    EXPECT_EQ(keep->parent(), nullptr);
    EXPECT_EQ(keep->delegate(), nullptr);
    keep->finishLoad();
    EXPECT_EQ(eval("loaded"), "nil");
}

TEST_F(WebViewLuaTest, CallbackMayDeleteItsOwnView) {
    platform::WebViewStandIn* page = makeView();
    lang::Ptr<platform::WebViewStandIn> keep(page);
    // The view goes away while its listener is still inside onLinkClicked. The listener must live
    // until the callback's return value 1 has been read, and that value still decides the
    // navigation.
    run("v:setOnLinkClickedCallback(function(view) view:delete() return 1 end)");
    EXPECT_TRUE(keep->navigate("https://example.org/x", platform::NAVIGATION_LINK_CLICKED));
    EXPECT_THROW(run("v:show()"), lua::LuaException);
    run("w = WebView.new(0,0,1,1) w:setOnPageLoadedCallback(function(view) view:delete() end)");
    platform::WebViewStandIn::last()->finishLoad();
    EXPECT_THROW(run("w:show()"), lua::LuaException);
}

TEST_F(WebViewLuaTest, RegistersOncePerStateAndAgainInANewState) {
    // With the global gone, registering again would bring it back, so the nil below shows that the
    // interface does not judge by the global.
    run("WebView = nil");
    pf::WebViewLuaInterface second(state.get());
    EXPECT_EQ(eval("WebView"), "nil") << "a second interface in the same state registers nothing";
    lua::LuaState other;
    pf::WebViewLuaInterface third(&other);
    lua_getglobal(other.getLuaState(), "WebView");
    EXPECT_EQ(lua_type(other.getLuaState(), -1), LUA_TTABLE);
    lua_pop(other.getLuaState(), 1);
}

TEST_F(WebViewLuaTest, ReplacedCallbacksReleaseTheirReferences) {
    makeView();
    // A first round of replacements lets tables and buffers grow before the baseline is taken.
    run("for i = 1, 50 do v:setOnPageLoadedCallback(function() end) v:setOnLinkClickedCallback(function() end) end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int before = lua_gc(L, LUA_GCCOUNT, 0);
    run("for i = 1, 2000 do v:setOnPageLoadedCallback(function() end) end");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // 16 kilobytes over 2000 rounds is about 8 bytes a round, less than a closure takes, so
    // keeping the replaced functions would break this limit.
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), before + 16) << "kilobytes grew: references kept";
}

}  // namespace

// The page's script bridge: dialects, commands both ways, the injected scripts,
// the MRAID first load, the in-ad video.
#include "WebAdsFixture.h"

#include <webads/detail/Scripts.h>
#include <webads/detail/UrlArgs.h>

namespace webadstest {
namespace {

using qvs::ads::ScriptBridge;

// Checks the traffic between an ad's page and its controller in both directions. Commands arrive
// as navigations to "js-call:" addresses, and replies leave as scripts that the page records. The
// standard decides which commands are understood and which scripts are sent, so each test sets it
// before the load or show that depends on it. Separate tests cover the argument parser and the
// text of the injected scripts.
const std::string STATE_DEFAULT = R"(window.mraidbridge.fireChangeEvent({"state":"default"});)";
const std::string VIEWABLE_TRUE = R"(window.mraidbridge.fireChangeEvent({"viewable":true});)";

TEST(UrlArgs, SplitsPairsAndDecodesStrictly) {
    using qvs::ads::detail::parseArgsFromURL;
    using qvs::ads::detail::percentDecode;
    // Arguments start after the "?". "bare" has no "=" and is dropped, "empty=" is kept with an
    // empty value, and of the two "id" entries the last one wins.
    const auto args = parseArgsFromURL("track?type=click&bare&id=a=b&id=last&empty=");
    EXPECT_EQ((std::map<std::string, std::string>{{"type", "click"}, {"id", "last"}, {"empty", ""}}), args);
    EXPECT_TRUE(parseArgsFromURL("close").empty());
    // A pair is split at its first "=", so the value keeps the second one. The list above cannot
    // show this, because its "id=a=b" is overwritten.
    EXPECT_EQ("a=b", parseArgsFromURL("x?k=a=b").at("k"));
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%20b+c", "a b+c"},    {"%E2%82%AC", "\xE2\x82\xAC"}, {"%", ""}, {"%4", ""},
        {"%zz", ""},             {"%C3", ""} /* cut UTF-8 */,   {"%C0%AF", ""} /* overlong */,
        {"plain", "plain"},
    };
    // Only %XX escapes are decoded, so "+" stays a plus sign. An incomplete escape, digits that
    // are not hexadecimal, or bytes that are not valid UTF-8 give an empty string instead of a
    // partial one.
    for (const auto& c : cases) EXPECT_EQ(c.out, percentDecode(c.in)) << c.in;
    // Numbers are read leniently: leading spaces are skipped and reading stops at the first
    // character that does not fit, so " 12px" gives 12. Text without a number gives 0, and a value
    // too large is held at 2147483647.
    EXPECT_EQ(12, qvs::ads::detail::intValue(" 12px"));
    EXPECT_EQ(-3, qvs::ads::detail::intValue("-3"));
    EXPECT_EQ(0, qvs::ads::detail::intValue("abc"));
    EXPECT_EQ(2147483647, qvs::ads::detail::intValue("99999999999999"));
}

TEST_F(WebAdsTest, StandardChoosesDialectMediaSettingsAndInjectedScript) {
    const struct {
        // Names are matched with case: "MRAID" is not "mraid" and is treated as a plain page.
        const char* name;
        int standard;
        bool inlinePlayback;
        const char* script;  // null: nothing injected
    } cases[] = {
        {"mraid", ScriptBridge::MRAID, true, qvs::ads::detail::MRAID_LIBRARY},
        {"wexel", ScriptBridge::WEXEL, false, qvs::ads::detail::BINDINGS_SCRIPT},
        {"html", ScriptBridge::PLAIN, false, nullptr},
        {"MRAID", ScriptBridge::PLAIN, false, nullptr},
    };
    for (const auto& c : cases) {
        auto ctl = makeController();
        ctl->setRichMediaStandard(c.name);
        EXPECT_EQ(c.standard, ctl->bridge().standard()) << c.name;
        EXPECT_EQ(c.inlinePlayback, ctl->webView().allowsInlineMediaPlayback()) << c.name;
        // The two media settings are opposites: where inline playback is allowed, playback may
        // start without a user action.
        EXPECT_EQ(!c.inlinePlayback, ctl->webView().mediaPlaybackRequiresUserAction()) << c.name;
        // Goes through both ways of loading, by address and by markup, since each must inject the
        // script again. Clearing the records each round makes "exactly one script" hold per load;
        // the load counter is not cleared, hence the 2 below.
        for (int load = 0; load < 2; ++load) {
            page(*ctl).clearRecords();
            if (load == 0) ctl->load("http://ads.test/page.html");
            else ctl->loadHTML("<html></html>", "");
            if (c.script) {
                ASSERT_EQ(1u, page(*ctl).scripts().size()) << c.name;
                EXPECT_EQ(c.script, page(*ctl).scripts()[0]) << c.name;
            } else {
                EXPECT_TRUE(page(*ctl).scripts().empty()) << c.name;
            }
        }
        EXPECT_EQ(2, page(*ctl).loads());
    }
}

TEST_F(WebAdsTest, BindingsCommandsReachTheDelegate) {
    auto ctl = makeController();
    ctl->setRichMediaStandard("wexel");
    EXPECT_FALSE(call(*ctl, "track?type=impression&id=ad%201%2F2"));
    EXPECT_FALSE(call(*ctl, "track?type=cus%20tom&id=c7"));
    EXPECT_FALSE(call(*ctl, "openAppStore?id=12%2034"));
    // An unknown command is still stopped as a navigation, but it leads to no event.
    EXPECT_FALSE(call(*ctl, "unknown?id=1"));
    EXPECT_FALSE(call(*ctl, "expand"));  // an MRAID command means nothing here
    // Decoding differs by argument: the track id "ad%201%2F2" arrives as "ad 1/2", while the track
    // type "cus%20tom" and the store id "12%2034" are passed on as they came.
    EXPECT_EQ((std::vector<std::string>{"track:impression:ad 1/2", "track:cus%20tom:c7", "appStore:12%2034"}),
              delegate.events);

    // close: the full-screen ad dismisses itself.
    ctl->present();
    ASSERT_TRUE(ctl->visible());
    delegate.events.clear();
    EXPECT_FALSE(call(*ctl, "close"));
    EXPECT_FALSE(ctl->visible());
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);
}

TEST_F(WebAdsTest, APlainPageCallIsAnOrdinaryNavigation) {
    auto ctl = makeController();
    ctl->setRichMediaStandard("html");
    ctl->present();
    EXPECT_TRUE(call(*ctl, "close"));  // a script navigation: allowed, not a command
    EXPECT_TRUE(ctl->visible());
    // The same address as a tapped link is stopped and handed to the delegate as a link. In
    // neither form does it close the ad.
    EXPECT_FALSE(page(*ctl).navigate("js-call:close", platform::NAVIGATION_LINK_CLICKED));
    EXPECT_EQ(std::vector<std::string>{"link:js-call:close"}, delegate.events);
    EXPECT_TRUE(ctl->visible());
}

TEST_F(WebAdsTest, NativeToPageTexts) {
    // Dialect 1: the visibility function, guarded by its type test.
    auto w = makeController();
    w->setRichMediaStandard("wexel");
    w->present();
    w->dismissAnimated(false);
    // Showing the ad must send true and dismissing it false. Without the type test, a page that
    // defines no such function would raise a script error.
    EXPECT_TRUE(hasScript(*w, "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function')"
                              "{Wexel.Platform.WebView.onVisibilityChanged(true);}"));
    EXPECT_TRUE(hasScript(*w, "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function')"
                              "{Wexel.Platform.WebView.onVisibilityChanged(false);}"));
    page(*w).clearRecords();
    // The second argument chooses the form. With true the code is wrapped in a function and run by
    // setTimeout with 0, so it runs after the current script has returned; with false the text is
    // sent unchanged.
    w->executeJavaScript("a();", true);
    w->executeJavaScript("b();", false);
    EXPECT_EQ((std::vector<std::string>{"function ZarventAsyncExec() {a();}; setTimeout(ZarventAsyncExec, 0);", "b();"}),
              page(*w).scripts());

    // Plain pages hear nothing.
    auto p = makeController();
    p->present();
    p->dismissAnimated(false);
    EXPECT_TRUE(page(*p).scripts().empty());

    // MRAID, full screen: first load, ready data with the longer side as width, then viewable.
    auto m = makeController();
    m->setRichMediaStandard("mraid");
    m->load("http://ads.test/m.html");
    // Drops the library injected by load(), so the list below holds only what the finished load
    // adds.
    page(*m).clearRecords();
    page(*m).finishLoad();
    // The order matters: state, sizes and placement go out before the ready event, so a page that
    // reads them in its ready listener finds them filled in. The screen is given as 568 x 320,
    // although the view's own position below is 320 x 568.
    EXPECT_EQ((std::vector<std::string>{
                  STATE_DEFAULT,
                  R"(window.mraidbridge.fireChangeEvent({"screenSize":{"width":568,"height":320},)"
                  R"("maxSize":{"width":568,"height":320},"support":{"inlineVideo":true},)"
                  R"("placementType":"interstitial"});)",
                  "window.mraidbridge.fireReadyEvent();"}),
              page(*m).scripts());
    page(*m).finishLoad();  // later loads do not repeat the ready step
    EXPECT_EQ(3u, page(*m).scripts().size());
    page(*m).clearRecords();
    m->present();
    const auto& s = page(*m).scripts();
    ASSERT_FALSE(s.empty());
    // The viewable message must be the last one, so a page that starts on it already has its
    // current position.
    EXPECT_EQ(VIEWABLE_TRUE, s.back());
    EXPECT_TRUE(hasScript(*m, R"(window.mraidbridge.fireChangeEvent({"currentPosition":{"x":0,"y":0,"width":320,"height":568}});)"));
}

TEST_F(WebAdsTest, InlineMraidReadyDataAndSecondPartFirstLoad) {
    auto ctl = makeInline("mraid");
    ctl->load("http://ads.test/banner.html");
    page(*ctl).finishLoad();
    EXPECT_TRUE(hasScript(*ctl, STATE_DEFAULT));
    bool inlineType = false;
    // Searches for a part of the text only, since the same message also carries sizes that this
    // test does not fix.
    for (const auto& s : page(*ctl).scripts()) inlineType |= s.find("\"placementType\":\"inline\"") != std::string::npos;
    EXPECT_TRUE(inlineType);
    EXPECT_EQ(ScriptBridge::DEFAULT, ctl->bridge().state());
    EXPECT_EQ(std::vector<std::string>{"loaded:1"}, delegate.events);
}

// The list of players is shared by both controllers, so the indices run on: 0 and 1 belong to the
// first controller, 2 to the second.
TEST_F(WebAdsTest, InAdVideoOfBothDialects) {
    auto ctl = makeController();
    ctl->setRichMediaStandard("wexel");
    ctl->present();
    call(*ctl, "playVideo?url=&id=v0&link=l&linkId=k");  // no URL: nothing
    EXPECT_TRUE(players.empty());
    call(*ctl, "playVideo?url=http%3A%2F%2Fv.test%2Fa.mp4&id=v%201&link=http%3A%2F%2Fshop.test&linkId=L1");
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(2, players[0]->mode);
    // linkDisabled is false because this command has a link; the second video, with an empty one,
    // gets true.
    EXPECT_EQ(R"({"userClosable": true, "linkDisabled": false, "rewardable": true})", players[0]->properties);
    EXPECT_EQ("http://v.test/a.mp4", players[0]->url);
    // The player is presented by the ad's own controller, so the ad is still there when the video
    // ends.
    EXPECT_EQ(ctl.get(), players[0]->controller->presentingViewController());
    call(*ctl, "playVideo?url=http%3A%2F%2Fv.test%2Fb.mp4&id=v2&link=&linkId=");  // one runs: nothing
    EXPECT_EQ(1u, players.size());

    players[0]->delegate->onVideoPlayerTrackEvent("firstQuartile");
    players[0]->delegate->onVideoPlayerTrackEvent("start");
    players[0]->delegate->onVideoPlayerLinkTapped();
    players[0]->finish(80);
    // Of the two track events only "start" is passed on. A tap reports the link first and then a
    // click with the linkId. The video id is decoded, so "v%201" comes back as "v 1", followed by
    // the 80 given to finish().
    EXPECT_EQ((std::vector<std::string>{"videoStarted", "link:http://shop.test", "track:click:L1", "videoEnded:v 1:80"}),
              delegate.events);
    EXPECT_TRUE(ctl->visible());

    // After the end another video may start; without a link the overlay's link is off.
    delegate.events.clear();
    call(*ctl, "playVideo?url=http%3A%2F%2Fv.test%2Fb.mp4&id=v2&link=&linkId=");
    ASSERT_EQ(2u, players.size());
    EXPECT_EQ(R"({"userClosable": true, "linkDisabled": true, "rewardable": true})", players[1]->properties);
    // A tap reported by the player is dropped when there is no link, so neither a link nor a click
    // event follows.
    players[1]->delegate->onVideoPlayerLinkTapped();
    EXPECT_TRUE(delegate.events.empty());

    // MRAID: the URL only.
    auto m = makeController();
    m->setRichMediaStandard("mraid");
    m->present();
    call(*m, "playVideo?url=http%3A%2F%2Fv.test%2Fc.mp4");
    ASSERT_EQ(3u, players.size());
    EXPECT_EQ("http://v.test/c.mp4", players[2]->url);
    // Refused, because this controller's video is still running. The first controller's second
    // video was never finished either and did not stop players[2], so the limit of one video
    // applies to each controller separately.
    call(*m, "playVideo?url=http%3A%2F%2Fv.test%2Fd.mp4");
    EXPECT_EQ(3u, players.size());
}

// Looks for pieces of text in the two scripts and does not run them. A renamed command, argument
// or message must therefore be changed here as well, and a missing piece is printed by the failing
// check.
TEST(InjectedScripts, NameEveryObjectCommandDefaultAndMessage) {
    // The command and argument names must match what the bridge tests above send, such as
    // "track?type=click&id=" and the four arguments of playVideo.
    const char* const bindings[] = {
        "Wexel.Platform", "Wexel.Platform.WebView", "Wexel.Zarvent", "Wexel.Zarvent.Ads",
        "callNativeFunction = function(message)", "\"IFRAME\"", "\"js-call:\" + message", "appendChild", "removeChild",
        "trackImpression = function(adId)", "\"track?type=impression&id=\" + adId",
        "trackClick = function(linkId)", "\"track?type=click&id=\" + linkId",
        "openAppStore = function(storeId)", "\"openAppStore?id=\" + storeId",
        "playVideo = function(videoUrl, videoId, link, linkId)",
        "\"playVideo?url=\" + videoUrl + \"&id=\" + videoId + \"&link=\" + link + \"&linkId=\" + linkId",
        "trackCustom = function(customId)", "\"track?type=custom&id=\" + customId", "close = function()",
        "callNativeFunction(\"close\")",
    };
    const std::string b = qvs::ads::detail::BINDINGS_SCRIPT;
    for (const char* s : bindings) EXPECT_NE(std::string::npos, b.find(s)) << s;
    // The bindings add the caller's values as they are, while the MRAID library below must encode
    // its url. The native side decodes once, so encoding an already encoded value here would leave
    // one layer: "%2F" would become "%252F" and arrive as "%2F".
    EXPECT_EQ(std::string::npos, b.find("encodeURIComponent"));

    // State names and close positions are shared with the native side: EXPANDED must be
    // "expanded", as in the state messages it sends, and "top-left" must be a name that the resize
    // command understands.
    const char* const mraid[] = {
        "window.mraidbridge", "window.mraid", "\"2.0\"", "getVersion",
        "LOADING: \"loading\"", "DEFAULT: \"default\"", "RESIZED: \"resized\"", "EXPANDED: \"expanded\"",
        "HIDDEN: \"hidden\"", "ERROR: \"error\"", "READY: \"ready\"", "VIEWABLECHANGE: \"viewableChange\"",
        "STATECHANGE: \"stateChange\"", "SIZECHANGE: \"sizeChange\"", "TOPLEFT: \"top-left\"",
        "TOPRIGHT: \"top-right\"", "CENTER: \"center\"", "BOTTOMLEFT: \"bottom-left\"",
        "BOTTOMRIGHT: \"bottom-right\"", "TOPCENTER: \"top-center\"", "BOTTOMCENTER: \"bottom-center\"",
        "\"js-call:\" + command", "callNative(\"close\")", "\"expand\" + \"?url=\"", "encodeURIComponent(url)",
        "\"&width=\"", "\"&height=\"", "\"&useCustomClose=\"", "\"open?url=\"", "\"playVideo?url=\"",
        "\"useCustomClose?useCustomClose=\"", "\"resize\" + \"?width=\"", "\"&offsetX=\"", "\"&offsetY=\"",
        "\"&customClosePosition=\"", "\"&allowOffscreen=\"", "fireReadyEvent", "fireChangeEvent",
        "fireErrorEvent", "addEventListener", "removeEventListener",
        "\"Both event and listener are required.\"", "\"Unknown event: \" + event", "String(listener)",
        "\"Must specify an event.\"", "\"No listeners currently registered for event\"", "\"Ad is already hidden\"",
        "\"Ad is already expanded\"", "placementType = \"unknown\"",
        "{ width: -1, height: -1, useCustomClose: false, isModal: true }", "\"URL is required.\"",
        "\"Ad is in expanded state\"", "\"Resize properties are not set\"",
        "customClosePosition: \"top-right\", allowOffscreen: true", "v >= 50", "v >= 0",
        "allowOrientationChange: false, forceOrientation: \"none\"", "\"setOrientationProperties not supported\"",
        "{ width: 0, height: 0 }", "{ width: -1, height: -1 }", "{ x: 0, y: 0, width: 0, height: 0 }",
        "\"createCalendarEvent is not supported\"", "\"storePicture is not supported\"",
        "\"Invalid property specified - \" + name + \".\"",
        "\"Value of property \" + name + \"<\" + properties[name] + \"> is not valid type.\"",
        "\"setExpandProperties\"", "\"setResizeProperties\"", "\"setOrientationProperties\"",
        "\"createCalendarEvent\"", "\"storePicture\"", "\"open\"", "\"resize\"", "\"expand\"", "\"close\"",
        "state: function", "viewable: function", "expandProperties: function", "placementType: function",
        "screenSize: function", "currentPosition: function", "maxSize: function", "support: function",
        "supports = function(feature)", "getMaxSize", "getScreenSize", "getCurrentPosition", "getDefaultPosition",
        "getPlacementType", "getExpandProperties", "setExpandProperties", "getResizeProperties",
        "getOrientationProperties", "isViewable", "getState", "catch (e) {}",
    };
    const std::string m = qvs::ads::detail::MRAID_LIBRARY;
    for (const char* s : mraid) EXPECT_NE(std::string::npos, m.find(s)) << s;
}

}  // namespace
}  // namespace webadstest

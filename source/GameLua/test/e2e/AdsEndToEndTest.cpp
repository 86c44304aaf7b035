// The sample game's ads end to end: the scripts' "native_WexelAds" against
// cloudsim's inventory, one case per kind of ad: a native image drawn as the
// game's own sprite, a rich-media interstitial whose page comes from cloudsim,
// a rewarded VAST video and a rewarded video of another network over its
// stand-in. The scripts hear each state and reward; cloudsim's journal holds
// each tracking post once.
#include "AdsEndToEndFixture.h"

#include <game/Resources.h>
#include <webads/WebView.h>
#include <webads/ZVTWebViewController.h>
#include <webview/WebViewStandIn.h>

namespace gameluatest {
namespace {

TEST_F(AdsEndToEnd, ANativeImageBecomesTheGamesSpriteAndReportsItsImpressionAndClick) {
    const std::string placement = "InGameNative.e2e";
    answerNativeImage(placement);
    ASSERT_TRUE(loggedIn());
    run("_G.native_WexelAds.addPlacementNative('" + placement + "', function() end)");
    ASSERT_TRUE(await("onRenderableAdReady{1=" + placement + "}"));
    ASSERT_TRUE(await(adState(placement, "ready")));
    const game::SpriteSheet* sheet = resources->getSpriteSheet("AD_" + placement);
    ASSERT_NE(sheet, nullptr) << "the ad is a sheet of the game's resources";
    EXPECT_NE(resources->getSpriteSheetOfSprite("AD_" + placement), nullptr);

    // The game draws the sprite itself and reports what the player saw and tapped.
    run("_G.native_WexelAds.trackImpression('" + placement + "')");
    run("_G.native_WexelAds.click('" + placement + "')");
    ASSERT_TRUE(frameUntil([&] {
        return !posts(TRACK_IMAGE, placement).empty() && !posts(TRACK_LINK, placement).empty();
    })) << story();
    play(1);
    const std::vector<cloudsim::Exchange> impressions = posts(TRACK_IMAGE, placement);
    ASSERT_EQ(impressions.size(), 1u) << "one impression";
    EXPECT_EQ(form(impressions[0], "adId"), "n1");
    const std::vector<cloudsim::Exchange> clicks = posts(TRACK_LINK, placement);
    ASSERT_EQ(clicks.size(), 1u) << "one click";
    EXPECT_EQ(form(clicks[0], "linkId"), "k1");
    EXPECT_EQ(launched.opened, std::vector<std::string>{"https://shop.example/item"}) << "the ad's link opened";
}

TEST_F(AdsEndToEnd, ARichMediaInterstitialShowsTracksItsImpressionAndHides) {
    const std::string placement = "Interstitial.e2e";
    answerRichMedia(placement);
    ASSERT_TRUE(loggedIn());
    // The page's load alone makes the placement ready.
    ASSERT_TRUE(addPlacementUntilReady(placement)) << story();
    EXPECT_EQ(server.count("/ads/pages/wexel.html"), 1u);
    ASSERT_TRUE(frameUntil([&] { return posts("/ads/1.0/track/ready", placement).size() == 1; })) << story();

    ASSERT_NO_FATAL_FAILURE(showUntilShown(placement));
    // The ad presents itself from the key window's root.
    auto* controller =
        dynamic_cast<qvs::ads::ZVTWebViewController*>(window->rootViewController()->presentedViewController());
    ASSERT_NE(controller, nullptr) << "the interstitial is presented from the root view controller";
    ASSERT_TRUE(frameUntil([&] { return controller->visible() && !controller->isVisibilityChangeExpected(); }));

    // The page reports what the player saw through its bindings.
    auto& page = static_cast<platform::WebViewStandIn&>(*controller->webView().view());
    page.scriptNavigate("js-call:track?type=impression&id=rm1");
    ASSERT_TRUE(frameUntil([&] { return !posts(TRACK_IMAGE, placement).empty(); })) << story();

    ASSERT_NE(controller->closeButton(), nullptr);
    controller->closeButton()->tap();
    ASSERT_TRUE(await(adState(placement, "hidden"))) << story();
    ASSERT_TRUE(frameUntil([&] { return window->rootViewController()->presentedViewController() == nullptr; }));
    play(1);
    const std::vector<cloudsim::Exchange> impressions = posts(TRACK_IMAGE, placement);
    ASSERT_EQ(impressions.size(), 1u) << "one impression";
    EXPECT_EQ(form(impressions[0], "adId"), "rm1");
    EXPECT_EQ(posts("/ads/1.0/track/ready", placement).size(), 1u) << "one ready post";
    std::vector<std::string> states;
    for (const std::string& a : take("ads"))
        if (a.rfind("adStateChanged{1=" + placement, 0) == 0) states.push_back(a);
    EXPECT_EQ(states, (std::vector<std::string>{adState(placement, "ready"), adState(placement, "shown"),
                                                adState(placement, "hidden")}));
}

TEST_F(AdsEndToEnd, ARewardedVastVideoCompletesThenIsConfirmed) {
    const std::string placement = "RewardVideo";
    answerVast(placement);
    ASSERT_TRUE(loggedIn());
    ASSERT_TRUE(addPlacementUntilReady(placement)) << story();
    EXPECT_EQ(server.count(VIDEO_PATH), 1u) << "downloaded before the ready";
    ASSERT_NO_FATAL_FAILURE(showUntilShown(placement));
    // The stand-in's video lasts 15 s of clock time.
    play(17);
    ASSERT_NO_FATAL_FAILURE(expectRewardConfirmed(placement, "vast-e2e"));
    for (const char* pixel : VIDEO_PIXELS) EXPECT_EQ(server.count(pixel), 1u) << pixel;
}

TEST_F(AdsEndToEnd, ARewardedVideoOfAnotherNetworkCompletesThenIsConfirmed) {
    const std::string placement = "RewardSdk";
    answerOtherNetwork(placement);
    ASSERT_TRUE(loggedIn());
    ASSERT_TRUE(addPlacementUntilReady(placement)) << story();
    // The ad request carried the network's bidder token.
    std::vector<cloudsim::Exchange> asked = posts(AD, placement);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(util::JSON::parse(form(asked[0], "cs")).getString("fbt"), BIDDER_TOKEN);

    ASSERT_NO_FATAL_FAILURE(showUntilShown(placement));
    // The network's stand-in closes the video, completed, after 5 s.
    play(6);
    ASSERT_TRUE(await(adState(placement, "hidden")));
    ASSERT_NO_FATAL_FAILURE(expectRewardConfirmed(placement, "s1"));
}

}  // namespace
}  // namespace gameluatest

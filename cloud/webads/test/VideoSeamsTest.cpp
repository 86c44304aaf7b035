// The web ads behind the video player's two seams: the end card and the in-ad
// video player.
#include "WebAdsFixture.h"

#include <video/VideoEndCard.h>
#include <video/ZVTVideoPlayerController.h>
#include <webads/InAdVideoPlayer.h>
#include <webads/WebViewEndCard.h>

namespace webadstest {
namespace {

// These tests reach the web ads through the two makers a video player uses: one for the end card,
// one for the in-ad player. The first test builds a card from its maker, feeds the page a load and
// two navigations, compares the delegate events in order, then presents the card over a player
// controller. The second sends a bridge command and checks which controller covers the ad. Each
// test registers its maker before anything asks for it.
struct RecordingEndCardDelegate : qvs::ads::VideoEndCardDelegate {
    std::vector<std::string> events;
    void onWebViewPageLoaded(bool ok) override { events.push_back(ok ? "loaded" : "failed"); }
    void onWebViewLinkClicked(const std::string& url) override { events.push_back("link:" + url); }
    void onWexelTrackEvent(const std::string& type, const std::string& id) override {
        events.push_back("track:" + type + ":" + id);
    }
};

TEST_F(WebAdsTest, EndCardForwardsThePageAndClosesWithoutAnimation) {
    qvs::ads::WebViewEndCard::registerMaker();
    RecordingEndCardDelegate d;
    std::unique_ptr<qvs::ads::VideoEndCard> card = qvs::ads::videoEndCardMaker()(&d);
    // The maker returns the base type. The cast holds because registerMaker has just installed the
    // maker of this class.
    auto& endCard = static_cast<qvs::ads::WebViewEndCard&>(*card);
    EXPECT_TRUE(endCard.controller().isEndCard());
    card->setRichMediaStandard("wexel");
    card->setUIProperties(R"({"autoHideSeconds":3})");
    card->load("http://ads.test/end.html");
    auto& p = page(endCard.controller());
    EXPECT_EQ("http://ads.test/end.html", p.url());
    p.finishLoad();
    p.navigate("js-call:track?type=click&id=E", platform::NAVIGATION_OTHER);
    p.navigate("http://shop.test/", platform::NAVIGATION_LINK_CLICKED);
    EXPECT_EQ((std::vector<std::string>{"loaded", "track:click:E", "link:http://shop.test/"}), d.events);

    lang::Ptr<qvs::ads::ZVTVideoPlayerController> player(new qvs::ads::ZVTVideoPlayerController(nullptr));
    bool completed = false;
    platform::clearPresentationRecords();
    card->present(*player, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(player.get(), endCard.controller().presentingViewController());
    // 3 s of auto-hide plus three 0.1 s frames, so that the due change has been pumped.
    seconds(3.3);  // its auto-hide
    EXPECT_EQ(nullptr, endCard.controller().presentingViewController());
    // The records were cleared just before present, so entry 0 is the presentation and entry 1 the
    // dismissal.
    ASSERT_EQ(2u, platform::presentationRecords().size());
    EXPECT_FALSE(platform::presentationRecords()[1].animated);
    card.reset();
    // The fixture's TearDown resets only the in-ad player maker, so this one is reset here.
    qvs::ads::setVideoEndCardMaker(nullptr);
}

TEST_F(WebAdsTest, InAdVideoGoesToTheVideoPlayerController) {
    // Replaces the recording maker that SetUp installed, so playVideo creates the real controller.
    qvs::ads::InAdVideoPlayer::registerMaker();
    auto ctl = makeController();
    ctl->setRichMediaStandard("mraid");
    ctl->present();
    call(*ctl, "playVideo?url=http%3A%2F%2Fv.test%2Fa.mp4");
    EXPECT_TRUE(ctl->bridge().isVideoRunning());
    auto* player = dynamic_cast<qvs::ads::ZVTVideoPlayerController*>(ctl->presentedViewController());
    ASSERT_NE(nullptr, player);  // the player covers the ad
    EXPECT_NE(qvs::ads::ZVTVideoPlayerController::LOAD_NONE, player->loadState());
    EXPECT_FALSE(ctl->visible());
    call(*ctl, "playVideo?url=http%3A%2F%2Fv.test%2Fb.mp4");
    EXPECT_EQ(player, ctl->presentedViewController());  // one at a time
    ctl->shutDown();
    EXPECT_FALSE(ctl->bridge().isVideoRunning());
}

}  // namespace
}  // namespace webadstest

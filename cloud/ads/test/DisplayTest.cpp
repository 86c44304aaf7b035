// Showing and hiding: priorities, display timers, banner rotation and the
// deferred banner, pending shows, on the manual clock.
#include <ads/test/FlowFixture.h>

namespace adstest {

namespace {

// The extra members are pasted in directly after adId, so they must begin with a comma, as in
// ,"priority":"1". Without them the ad has neither a priority nor a display time.
std::string interstitial(const std::string& id, const std::string& extra = "") {
    return R"({"type":"ad","adType":"interstitial","contentType":"image","adId":")" + id + "\"" + extra + "}";
}

// A native banner: on for 10 s, off for 30 s.
const char* BANNER = R"({"type":"ad","adType":"banner","contentType":"image","adId":"b1",)"
                     R"("adDisplaySeconds":"10","adDisplayIntervalSeconds":"30"})";

}  // namespace

class AdsDisplayTest : public FlowFixture {};

// The second ad replaces the first only if its priority is strictly higher and the first view
// agrees to hide. In all other cases the first stays and show() returns false.
TEST_F(AdsDisplayTest, PriorityDecidesWhichAdStaysOnScreen) {
    start();
    struct Case {
        const char* name;
        const char* first;   // extra members of the ad already on screen
        const char* second;  // of the ad asked to show; nullptr: the same placement again
        bool firstRefusesToHide;
        bool shown;
    };
    // 2 beats 1, while 1 against 1 leaves the first ad where it is. An ad without a priority ranks
    // below 1. Showing the same placement again is refused as well, whatever its priority.
    const std::vector<Case> cases = {
        {"Higher", R"(,"priority":"1")", R"(,"priority":"2")", false, true},
        {"Lower", R"(,"priority":"2")", R"(,"priority":"1")", false, false},
        {"Equal", R"(,"priority":"1")", R"(,"priority":"1")", false, false},
        {"NoneBelowOne", "", R"(,"priority":"1")", false, true},
        {"Own", R"(,"priority":"5")", nullptr, false, false},
        {"Refusing", R"(,"priority":"1")", R"(,"priority":"2")", true, false},
    };
    for (const Case& c : cases) {
        // Names such as "HigherA" and "HigherB" keep the placements of the cases apart. Without a
        // second ad both names are the same, and so are both views.
        const std::string a = std::string(c.name) + "A", b = c.second ? std::string(c.name) + "B" : a;
        auto first = ready(a, interstitial(a, c.first));
        ASSERT_TRUE(first) << c.name;
        auto second = c.second ? ready(b, interstitial(b, c.second)) : first;
        ASSERT_TRUE(second) << c.name;
        ASSERT_TRUE(ads->show(a)) << c.name;
        // Set only after the first show, just before the second ad asks for its place.
        first->hideAnswer = !c.firstRefusesToHide;
        const size_t secondShows = second->shows.size();

        EXPECT_EQ(c.shown, ads->show(b)) << c.name;
        EXPECT_EQ(!c.shown, first->onScreen) << c.name;
        // In the "Own" case the second view is the first one, so it is on screen although show()
        // returned false.
        EXPECT_EQ(c.shown || !c.second, second->onScreen) << c.name;
        // A refused show never reaches the view.
        if (c.shown) {
            EXPECT_EQ(qvs::Ads::HIDDEN, record(a).state) << c.name;
        } else {
            EXPECT_EQ(secondShows, second->shows.size()) << c.name;
        }
        if (c.firstRefusesToHide) {
            EXPECT_FALSE(first->hides.empty()) << c.name;
        }

        // Lets the refusing view go too. An ad left on screen here would compete with those of the
        // next case.
        first->hideAnswer = true;
        ads->hide(a);
        ads->hide(b);
        ASSERT_FALSE(first->onScreen || second->onScreen) << c.name;
    }
}

// The timer needs a positive display time and an ad that is not a video: the video case carries
// "5" and still runs without one.
TEST_F(AdsDisplayTest, DisplaySecondsHideAnAdOnceAndVideosHaveNoTimer) {
    start();
    struct Case {
        const char* name;
        std::string answer;
        bool timer;
    };
    const std::vector<Case> cases = {
        {"Five", interstitial("i5", R"(,"adDisplaySeconds":"5")"), true},
        {"None", interstitial("i0"), false},
        {"Zero", interstitial("iz", R"(,"adDisplaySeconds":"0")"), false},
        {"Video", R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v5","adDisplaySeconds":"5"})",
         false},
    };
    for (const Case& c : cases) {
        auto view = ready(c.name, c.answer);
        ASSERT_TRUE(view) << c.name;
        ASSERT_TRUE(ads->show(c.name)) << c.name;
        EXPECT_EQ(c.timer, record(c.name).displayTimer.isRunning()) << c.name;
        // Four seconds and then one more bracket the 5 s limit: still visible at 4, gone at 5.
        advance(4);
        EXPECT_TRUE(view->onScreen) << c.name;
        advance(1);
        EXPECT_EQ(!c.timer, view->onScreen) << c.name;
        advance(60);  // and it is not shown again
        EXPECT_EQ(1u, view->shows.size()) << c.name;
        EXPECT_EQ(!c.timer, view->onScreen) << c.name;
        ads->hide(c.name);
    }
}

// A refusal by the view is final: the timer does not keep running, and the show is not kept as
// pending for later.
TEST_F(AdsDisplayTest, AViewThatRefusesToShowStopsTheTimer) {
    start();
    auto view = ready("P", interstitial("p1", R"(,"adDisplaySeconds":"5")"));
    ASSERT_TRUE(view);
    view->showAnswer = false;
    EXPECT_FALSE(ads->show("P"));
    EXPECT_EQ(1u, view->shows.size());
    EXPECT_FALSE(record("P").displayTimer.isRunning());
    EXPECT_FALSE(record("P").showPending);
}

// Follows one banner through its cycle of 10 s on and 30 s off, then through a show that comes too
// soon after another view was hidden.
TEST_F(AdsDisplayTest, BannerRotatesAndIsSpacedFromTheLastHide) {
    start();
    auto other = ready("Other", interstitial("o1"));
    auto banner = ready("Banner", BANNER, true);
    ASSERT_TRUE(other && banner);
    ASSERT_EQ(0, banner->kind);  // the renderer kind

    // No view was ever hidden: the banner shows at once.
    EXPECT_TRUE(ads->show("Banner"));
    EXPECT_TRUE(record("Banner").rotating);
    advance(10);
    EXPECT_FALSE(banner->onScreen);
    EXPECT_TRUE(record("Banner").displayTimer.isRunning());  // a rotating banner's hide keeps it
    // 30 s after the timer hid it the banner returns by itself, which makes its second show.
    advance(30);
    EXPECT_TRUE(banner->onScreen);
    // An explicit hide differs from the timer's: it ends the rotation and stops the timer, so the
    // 120 s that follow bring no further show.
    ads->hide("Banner");
    EXPECT_FALSE(record("Banner").rotating);
    EXPECT_FALSE(record("Banner").displayTimer.isRunning());
    advance(120);
    EXPECT_EQ(2u, banner->shows.size());  // hide ended the rotation

    // Shown 12 s after the last hide of any view: deferred by the remaining 18 s.
    ASSERT_TRUE(ads->show("Other"));
    ads->hide("Other");
    advance(12);
    // show() returns false because nothing is visible yet, but the show is scheduled. With 12 of
    // the 30 s gone it still has to wait 18, checked as 17 and 1.
    EXPECT_FALSE(ads->show("Banner"));
    EXPECT_FALSE(banner->onScreen);
    advance(17);
    EXPECT_FALSE(banner->onScreen);
    advance(1);
    EXPECT_TRUE(banner->onScreen);
    // The deferred banner rotates like any other: on for 9 + 1 s, off for 29 + 1 s, then on again.
    advance(9);
    EXPECT_TRUE(banner->onScreen);
    advance(1);
    EXPECT_FALSE(banner->onScreen);
    advance(29);
    EXPECT_FALSE(banner->onScreen);
    advance(1);
    EXPECT_TRUE(banner->onScreen);
    // Two shows from the first part, the deferred one and the one after its off time.
    EXPECT_EQ(4u, banner->shows.size());

    // The service goes with the banner's timer pending: nothing fires later.
    ads.reset();
    advance(60);
    EXPECT_EQ(4u, banner->shows.size());
}

// A show that comes too early is remembered. Once the ad has loaded, the banner appears by itself,
// but the interstitial's request is dropped and the caller has to ask again.
TEST_F(AdsDisplayTest, ShowBeforeTheAdArrivedIsPending) {
    start();
    struct Case {
        const char* name;
        std::string answer;
        bool native, shownWhenReady;
    };
    const std::vector<Case> cases = {
        {"Interstitial", interstitial("x1", R"(,"adDisplaySeconds":"5")"), false, false},
        {"Banner", BANNER, true, true},
    };
    for (const Case& c : cases) {
        advance(60);  // past any banner's off time
        answers(c.name, {c.answer});
        if (c.native)
            ads->addPlacement(c.name, [](const std::string&, const std::string&, const std::vector<unsigned char>&) {
                return true;
            });
        else
            ads->addPlacement(c.name);
        EXPECT_FALSE(ads->show(c.name)) << c.name;  // the answer is not there yet
        EXPECT_TRUE(record(c.name).showPending) << c.name;
        ASSERT_TRUE(awaitAnswer(c.name)) << c.name;
        auto view = lastView();
        // The view exists from the answer on but has not loaded yet. Its replies must be set
        // before finishLoad(), because a pending banner is shown during that call.
        view->showAnswer = view->hideAnswer = view->reportsShowHide = true;
        EXPECT_TRUE(view->shows.empty()) << c.name;
        finishLoad(*view);
        EXPECT_EQ(c.shownWhenReady, view->onScreen) << c.name;
        EXPECT_EQ(c.shownWhenReady, record(c.name).showPending) << c.name;  // it follows rotation
        EXPECT_EQ(c.shownWhenReady, record(c.name).displayTimer.isRunning()) << c.name;
        // The dropped request does no harm to the ad: a new show() succeeds at once.
        if (!c.shownWhenReady) {
            EXPECT_TRUE(ads->show(c.name)) << c.name;
            EXPECT_TRUE(view->onScreen) << c.name;
        }
        ads->hide(c.name);
        EXPECT_FALSE(view->onScreen) << c.name;
    }
}

TEST_F(AdsDisplayTest, UnknownPlacements) {
    start();
    EXPECT_FALSE(ads->show("Nope"));
    ads->hide("Nope");
    // The list holds one line only, so hide() on an unknown placement is silent while show()
    // reports an error.
    EXPECT_EQ((std::vector<std::string>{"show() called for an unknown placement, 'Nope'"}), engineErrors());
}

}  // namespace adstest

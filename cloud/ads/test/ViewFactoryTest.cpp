// The view factory's choice and geometry, the error names and the view base.
#include <ads/test/AdsFixture.h>

#include <ads/ErrorCode.h>
#include <device/DeviceProfile.h>

namespace adstest {

using qvs::ads::ViewFactory;

namespace {

// Overrides only loading and the state queries, with inert answers, and leaves show and hide to
// the base, so the last test sees what the base itself does with a placement and its times.
class BareView : public qvs::ads::View {
public:
    BareView() : View(nullptr) {}
    void load(const AdMap&) override {}
    bool isShown() const override { return false; }
    void unload() override {}
    bool isLoading() const override { return false; }
    bool isReady() const override { return false; }
};

}  // namespace

class AdsViewFactoryTest : public AdsFixture {
protected:
    // The device in force is saved before it is changed, so TearDown can put back exactly what the
    // fixture set up.
    void SetUp() override {
        AdsFixture::SetUp();
        previous = platform::currentDevice();
        platform::DeviceProfile d = previous;
        // The geometry rows rest on this scale: a banner of 320 by 50 is expected as 640 by 100.
        d.scale = 2.0f;  // 320 dots per inch
        platform::setCurrentDevice(d);
    }
    // The current device is shared by the whole process, so without this step later tests would
    // run at scale 2.
    void TearDown() override {
        platform::setCurrentDevice(previous);
        AdsFixture::TearDown();
    }
    platform::DeviceProfile previous;
};

TEST_F(AdsViewFactoryTest, ChoosesTheKindAndWorksOutTheGeometry) {
    // One row of the table: x, y, w and h go into the ad, ex to eh and scale are the expected
    // geometry. The geometry is compared for rich-media rows alone, so in the other rows those
    // last values are mere fillers.
    struct Case {
        std::string name;
        AdMap params;
        bool renderer;
        int x, y, w, h;
        std::string placement;
        std::string viewType;
        int kind;  // -1: no view
        int ex, ey, ew, eh;
        float scale;
    };
    const AdMap image = {{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}};
    // Takes the base map by value, so image and banner stay unchanged between rows; on a key in
    // both maps the value from more wins.
    auto with = [](AdMap m, const AdMap& more) {
        for (const auto& p : more) m[p.first] = p.second;
        return m;
    };
    const AdMap banner = with(image, {{"width", "320"}, {"height", "50"}});
    // The screen width given to richMediaGeometry. The banner without a position is expected
    // against the right edge, at x = 768 - 640 = 128; the interstitial of no size lands at 768 - 0
    // = 768.
    const int sw = 768;
    // A given position is the centre of a banner: 400 - 640 / 2 = 80 and 300 - 100 / 2 = 250. A
    // rectangle with its own size keeps its corner instead. There a 300 by 100 ad in a 600 by 100
    // box expects scale 1, and a 600 by 100 ad in a 300 by 50 box expects 0.5. The row with the
    // bad width still has a view type but gets no view, so the type alone does not promise one.
    const std::vector<Case> cases = {
        {"renderer banner", image, true, 0, 0, 0, 0, "P", "native", ViewFactory::RENDERER, 0, 0, 0, 0, 1},
        {"banner at the top right", banner, false, 0, 0, 0, 0, "P", "rich-media", ViewFactory::RICH_MEDIA, sw - 640,
         0, 640, 100, 1},
        {"banner centred", banner, false, 400, 300, 0, 0, "P", "rich-media", ViewFactory::RICH_MEDIA, 80, 250, 640, 100,
         1},
        {"rect scale 1", with(image, {{"width", "300"}, {"height", "100"}}), false, 5, 6, 600, 100, "P", "rich-media",
         ViewFactory::RICH_MEDIA, 5, 6, 600, 100, 1},
        {"rect scale 0.5", with(image, {{"width", "600"}, {"height", "100"}}), false, 0, 0, 300, 50, "P",
         "rich-media", ViewFactory::RICH_MEDIA, 0, 0, 300, 50, 0.5f},
        {"bad width", with(image, {{"width", "abc"}, {"height", "50"}}), false, 0, 0, 0, 0, "P", "rich-media", -1, 0,
         0, 0, 0, 1},
        {"interstitial of no size", {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "rich-media"}}, false,
         0, 0, 0, 0, "P", "rich-media", ViewFactory::RICH_MEDIA, sw, 0, 0, 0, 1},
        {"vast", {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "vast"}}, false, 0, 0, 0, 0, "P", "vast",
         ViewFactory::VIDEO, 0, 0, 0, 0, 1},
        {"video", {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}}, false, 0, 0, 0, 0, "P",
         "video", ViewFactory::VIDEO, 0, 0, 0, 0, 1},
        {"video banner", {{"type", "ad"}, {"adType", "banner"}, {"contentType", "video"}}, false, 0, 0, 0, 0, "P",
         "unknown", -1, 0, 0, 0, 0, 1},
        {"sdk", {{"type", "otherSDK"}, {"adType", "banner"}, {"sdkConfig", "[]"}}, false, 0, 0, 0, 0, "P", "sdk",
         ViewFactory::SDK, 0, 0, 0, 0, 1},
        {"sdk without config", {{"type", "otherSDK"}, {"adType", "interstitial"}}, false, 0, 0, 0, 0, "P", "unknown",
         -1, 0, 0, 0, 0, 1},
        {"no type", {{"adType", "banner"}, {"contentType", "image"}}, true, 0, 0, 0, 0, "P", "unknown", -1, 0, 0, 0, 0,
         1},
        {"case matters", {{"type", "Ad"}, {"adType", "banner"}, {"contentType", "image"}}, true, 0, 0, 0, 0, "P",
         "unknown", -1, 0, 0, 0, 0, 1},
    };
    qvs::core::AsyncServiceBase service("");
    for (const Case& c : cases) {
        qvs::ads::Ad ad;
        ad.params = c.params;
        // Set just for the rows that ask for it. The last two rows have a renderer and still
        // expect "unknown", so a renderer does not make up for a wrong or absent type.
        if (c.renderer) ad.renderer = [](const std::string&, const std::string&, const std::vector<unsigned char>&) {
            return true;
        };
        ad.x = c.x;
        ad.y = c.y;
        ad.width = c.w;
        ad.height = c.h;
        EXPECT_EQ(c.viewType, ViewFactory::getViewType(ad)) << c.name;
        // Forgets the views of earlier rows, so that lastView() below speaks of this row's view.
        views.clear();
        qvs::ads::ViewFactory::Spec spec{};
        spec.placement = c.placement;
        // The geometry is worked out here directly, with the fixed width sw, and apart from the
        // view made below.
        if (c.kind == ViewFactory::RICH_MEDIA) {
            ViewFactory::richMediaGeometry(ad, sw, spec);
            EXPECT_EQ((std::vector<int>{c.ex, c.ey, c.ew, c.eh}),
                      (std::vector<int>{spec.x, spec.y, spec.width, spec.height}))
                << c.name;
            EXPECT_FLOAT_EQ(c.scale, spec.scale) << c.name;
        }
        auto view = ViewFactory::createView(service, c.placement, nullptr, ad, nullptr, nullptr);
        // Compares presence first; the kind is read only when there is a view, since a failed row
        // has none to ask.
        EXPECT_EQ(c.kind != -1, view != nullptr) << c.name;
        if (view) {
            EXPECT_EQ(c.kind, lastView()->kind) << c.name;
        }
    }
    // One matching record is enough. Every row uses the placement "P", so the rows without a view
    // share this text.
    bool logged = false;
    for (const auto& r : engineLog.records())
        logged = logged || (r.message == "Failed to create view for P" && r.tag == "Ads/ViewFactory");
    EXPECT_TRUE(logged);

    // "NewsFeed" in the name; a kind without a maker makes no view.
    qvs::ads::Ad feed;
    feed.params = banner;
    ASSERT_TRUE(ViewFactory::createView(service, "MyNewsFeed2", nullptr, feed, nullptr, nullptr));
    EXPECT_TRUE(lastView()->spec.newsFeed);
    // The same ad has just produced a view, so the missing maker alone accounts for the null
    // result.
    ViewFactory::setMaker(ViewFactory::RICH_MEDIA, nullptr);
    EXPECT_FALSE(ViewFactory::createView(service, "P", nullptr, feed, nullptr, nullptr));
}

TEST_F(AdsViewFactoryTest, ErrorNamesAndTheViewBase) {
    // The codes -11, 0 and 1 have no name of their own and must fall back to "unknown".
    const std::vector<std::pair<int, std::string>> names = {
        {-1, "internal error"}, {-3, "no fill"}, {-7, "no such sdk"}, {-10, "vast load failed"},
        {-11, "unknown"},       {0, "unknown"},  {1, "unknown"}};
    for (const auto& n : names) EXPECT_EQ(n.second, qvs::ads::errorToString(n.first)) << n.first;
    BareView view;
    // The base refuses both calls but still stores the placement it was given, so getPlacement
    // follows the last call even after a false.
    EXPECT_FALSE(view.show("A"));
    EXPECT_EQ("A", view.getPlacement());
    EXPECT_FALSE(view.hide("B"));
    EXPECT_EQ("B", view.getPlacement());
    // One sum covers the four times: the refused show and hide must not have stamped any of them.
    EXPECT_EQ(0, view.loadStartedAt + view.loadFinishedAt + view.shownAt + view.hiddenAt);
}

}  // namespace adstest

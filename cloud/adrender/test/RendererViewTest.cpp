// The image ad view against cloudsim: the MIME type handed to the renderer, the
// ready and failed reports, refused and failing content, faults of the download,
// and a view destroyed while its download runs.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ads/Ad.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <adrender/RendererView.h>
#include <cloudsim/Server.h>
#include <core/AsyncServiceBase.h>
#include <core/test/Await.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>

namespace {

using qvs::ads::RendererView;

// Runs RendererView against a local cloudsim server and records both of its outputs: the states
// the listener hears and the deliveries the renderer gets. A test sets a reply with serve, may
// disturb it with a fault, calls load and pumps events until the outcome is there. Outcomes arrive
// only while events are pumped, so a pump whose condition stays false is used to give an unwanted
// report time to show up. The recorded lists grow throughout a test, which is why the loops
// compare them with a running count.
struct Listener : qvs::ads::ViewListener {
    void stateChanged(qvs::ads::View*, int state, const std::string& placement) override {
        states.push_back(state);
        placements.push_back(placement);
    }
    void sizeChanged(qvs::ads::View*, int, int, const std::string&) override { ++others; }
    void clicked(qvs::ads::View*, const std::string&, const std::string&) override { ++others; }
    void videoClicked(qvs::ads::View*, int, const std::string&, const std::string&) override { ++others; }
    void shown(qvs::ads::View*, const std::string&, const std::string&) override { ++others; }
    void videoCompleted(qvs::ads::View*, int, const std::string&, const std::string&) override { ++others; }
    void trackThirdParty(qvs::ads::View*, const std::string&, const std::string&) override { ++others; }
    void linkClicked(qvs::ads::View*, const std::string&, bool, const std::string&) override { ++others; }
    void error(qvs::ads::View*, int, const std::string&) override { ++others; }
    void openAppStoreRequested(const std::string&) override { ++others; }
    std::vector<int> states;
    std::vector<std::string> placements;
    // Counts the callbacks other than stateChanged; the tests that look at it expect 0.
    int others = 0;
};

struct Service : qvs::core::AsyncServiceBase {
    Service() : AsyncServiceBase("Ads") {}
    ~Service() override {
        unlinkRun();
        stopThread();
    }
};

// The common part of a fault. delayed and cutAfter start from it with a count of 1 and add the one
// value their kind needs.
cloudsim::Fault fault(const std::string& path, cloudsim::Fault::Kind kind, int count) {
    cloudsim::Fault f;
    f.path = path;
    f.kind = kind;
    f.count = count;
    return f;
}

cloudsim::Fault delayed(const std::string& path, int ms) {
    cloudsim::Fault f = fault(path, cloudsim::Fault::DELAY, 1);
    f.ms = ms;
    return f;
}

cloudsim::Fault cutAfter(const std::string& path, size_t bytes) {
    cloudsim::Fault f = fault(path, cloudsim::Fault::CLOSE_AFTER, 1);
    f.bytes = bytes;
    return f;
}

// Holds copies, because the renderer gets its arguments by reference and the tests look at them
// after the call has returned.
struct Delivery {
    std::string placement, mimeType;
    std::vector<unsigned char> data;
};

class RendererViewTest : public ::testing::Test {
protected:
    RendererViewTest() {
        // Set before makeView, so that the path already points into the test's own folder when the
        // view creates its cache.
        io::setCachePath(dir.path + "/");
        view = makeView();
    }
    ~RendererViewTest() override {
        // The view goes first, while the service and listener it refers to still exist. The short
        // pump then lets events that are still waiting run out.
        view.reset();
        cloudtest::pumpUntil([] { return false; }, 20);
    }
    std::unique_ptr<RendererView> makeView() {
        return std::make_unique<RendererView>(
            service, &listener,
            [this](const std::string& p, const std::string& mime, const std::vector<unsigned char>& data) {
                // Recorded before the throw and the return, so refused and failing content leaves
                // a delivery too. accept and throwing are read at each call, so a test may change
                // them after the view is built.
                deliveries.push_back({p, mime, data});
                if (throwing) throw std::runtime_error("cannot decode");
                return accept;
            },
            "InGameNative.banner");
    }
    // Serves body at path with the given status.
    void serve(const std::string& path, const std::string& body, int status = 200) {
        // body and status are captured by value, since the route is used long after serve has
        // returned. The content type sent is the same for every path, so a MIME type such as
        // image/png can only come from the file's extension.
        server.route("GET", path, [body, status](cloudsim::Exchange& x) {
            x.status = status;
            x.responseBody = body;
            x.contentType = "application/octet-stream";
        });
    }
    RendererView::AdMap banner(const std::string& path) {
        return {{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}, {"content", server.url() + path}};
    }
    // Waits for at least n reports. Where a surplus report matters, the test compares the exact
    // number afterwards.
    bool awaitStates(size_t n) { return cloudtest::pumpUntil([&] { return listener.states.size() >= n; }); }
    // Waits until the view's download is over (reported or not).
    bool awaitIdle() { return cloudtest::pumpUntil([&] { return !view->isLoading(); }); }

    // Members are destroyed in reverse order, so this order counts: view, listener, service and
    // server go before the temporary folder.
    iotest::TempDir dir;
    iotest::FolderGuard folders;
    cloudsim::Server server{cloudsim::Server::Options()};
    Service service;
    Listener listener;
    std::vector<Delivery> deliveries;
    bool accept = true;
    bool throwing = false;
    std::unique_ptr<RendererView> view;
};

TEST(RendererViewMime, ByExtensionInAnyCase) {
    const struct {
        const char* extension;
        const char* mime;
    } cases[] = {
        {"png", "image/png"}, {"PNG", "image/png"},      {"jpg", "image/jpg"},
        {"JPEG", "image/jpg"}, {"json", "application/json"}, {"webp", "application/octet-stream"},
        {"gif", "application/octet-stream"}, {"", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mime, RendererView::mimeTypeOf(c.extension)) << c.extension;
}

TEST_F(RendererViewTest, DeliversTheDownloadWithItsFilesMimeTypeAndReportsReady) {
    const struct {
        const char* path;
        const char* mime;
    } cases[] = {
        {"/c/banner.PNG", "image/png"},
        {"/c/photo.jpeg", "image/jpg"},
        {"/c/sheet.json", "application/json"},
        {"/c/picture.webp", "application/octet-stream"},
        {"/c/noextension", "application/octet-stream"},
    };
    // Neither list is cleared between cases, so n is the number of reports and deliveries expected
    // so far.
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        serve(c.path, std::string("bytes of ") + c.path);
        // Stores a placement first, so the empty strings checked below prove that the report
        // cleared it.
        view->show("shown-earlier");
        view->load(banner(c.path));
        EXPECT_TRUE(view->isLoading());
        // Nothing has been pumped since load, so the download cannot have been reported yet. From
        // the second case on, this also shows that load takes back the readiness of the content
        // before.
        EXPECT_FALSE(view->isReady());
        EXPECT_GT(view->loadStartedAt, 0);
        ASSERT_TRUE(awaitStates(++n));
        // States are compared as plain numbers: 3 is what the view sends as Ads::READY and 4 what
        // it sends as Ads::FAILED. Renumbering the constants would break these checks.
        EXPECT_EQ(3, listener.states.back());
        EXPECT_EQ("", listener.placements.back());
        EXPECT_EQ("", view->getPlacement());
        ASSERT_EQ(n, deliveries.size());
        EXPECT_EQ("InGameNative.banner", deliveries.back().placement);
        EXPECT_EQ(c.mime, deliveries.back().mimeType);
        const std::string expected = std::string("bytes of ") + c.path;
        EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.end()), deliveries.back().data);
        EXPECT_TRUE(view->isReady());
        EXPECT_FALSE(view->isLoading());
        // Equal times are allowed, as a local download can end within the same millisecond.
        EXPECT_GE(view->loadFinishedAt, view->loadStartedAt);
    }
    view->unload();
    EXPECT_FALSE(view->isReady());
    EXPECT_EQ(0, listener.others);
}

TEST_F(RendererViewTest, ShowAndHideOnlyStoreThePlacement) {
    // The false results fit a view that puts nothing on screen; the placement is stored all the
    // same.
    EXPECT_FALSE(view->show("p1"));
    EXPECT_EQ("p1", view->getPlacement());
    EXPECT_FALSE(view->hide("p2"));
    EXPECT_EQ("p2", view->getPlacement());
    EXPECT_FALSE(view->isShown());
}

TEST_F(RendererViewTest, AnAdWithoutContentStartsNothing) {
    view->load({{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}});
    EXPECT_FALSE(view->isLoading());
    // load returns before it notes the time when the ad has no "content", so the start time keeps
    // its initial 0.
    EXPECT_EQ(0, view->loadStartedAt);
    cloudtest::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(listener.states.empty());
}

TEST_F(RendererViewTest, OnlyTheCurrentContentsDownloadCounts) {
    serve("/c/old.png", "old");
    serve("/c/new.png", "new");
    // The delay lets the second download finish first, so the old event comes when the view has
    // already reported the new content.
    server.addFault(delayed("/c/old.png", 100));
    view->load(banner("/c/old.png"));
    // Replaces the wanted URL before any event has been pumped.
    view->load(banner("/c/new.png"));
    ASSERT_TRUE(awaitStates(1));
    // The old content's event arrives later and changes nothing.
    cloudtest::pumpUntil([&] { return server.count("/c/old.png") == 1; });
    // Well beyond the 100 ms delay, so the old event has time to arrive and be ignored.
    cloudtest::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(std::vector<int>{3}, listener.states);
    ASSERT_EQ(1u, deliveries.size());
    EXPECT_EQ((std::vector<unsigned char>{'n', 'e', 'w'}), deliveries[0].data);
}

TEST_F(RendererViewTest, RefusedContentIsSilentAndFailingContentReportsFailed) {
    serve("/c/a.png", "not really a png");
    accept = false;
    view->load(banner("/c/a.png"));
    // Waits for the end of loading and not for a state, because refused content brings no report
    // to wait for.
    ASSERT_TRUE(awaitIdle());
    cloudtest::pumpUntil([] { return false; }, 50);
    // The renderer did get the data once, so the silence comes from its refusal and not from a
    // lost download.
    EXPECT_EQ(1u, deliveries.size());
    EXPECT_TRUE(listener.states.empty());
    EXPECT_FALSE(view->isReady());

    // A renderer that throws (undecodable content) fails the load, once.
    throwing = true;
    view->load(banner("/c/a.png"));
    // The refused load added no state, so the first entry in the list belongs to this failure.
    ASSERT_TRUE(awaitStates(1));
    cloudtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(std::vector<int>{4}, listener.states);
    EXPECT_FALSE(view->isReady());
    EXPECT_FALSE(view->isLoading());
}

TEST_F(RendererViewTest, EmptyAndFaultyDownloadsReportFailedOnce) {
    serve("/c/empty.png", "");
    // Large enough that the cut after 1000 bytes falls well inside the body.
    serve("/c/faulty.png", std::string(40000, 'x'));
    // The zero bytes case needs no disturbance: its fault names a path that is not requested here,
    // and the empty body alone makes the load fail.
    const struct {
        const char* name;
        const char* path;
        cloudsim::Fault fault;
    } cases[] = {
        {"zero bytes", "/c/empty.png", fault("/none", cloudsim::Fault::REPLY, 1)},
        {"500", "/c/faulty.png", fault("/c/faulty.png", cloudsim::Fault::REPLY, 1)},
        {"reset", "/c/faulty.png", fault("/c/faulty.png", cloudsim::Fault::RESET, 1)},
        {"cut mid-body", "/c/faulty.png", cutAfter("/c/faulty.png", 1000)},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before may have left, so that each load meets its own fault only.
        server.clearFaults();
        server.addFault(c.fault);
        view->load(banner(c.path));
        ASSERT_TRUE(awaitStates(++n));
        // The extra pump gives a second report time to arrive; the exact count after it then
        // proves that each failure is reported once.
        cloudtest::pumpUntil([] { return false; }, 50);
        ASSERT_EQ(n, listener.states.size());
        EXPECT_EQ(4, listener.states.back());
        EXPECT_EQ("", listener.placements.back());
        EXPECT_FALSE(view->isReady());
        EXPECT_FALSE(view->isLoading());
    }
    // No case got as far as the renderer: empty and failed downloads end before it is called.
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(0, listener.others);
}

TEST_F(RendererViewTest, AViewDestroyedDuringItsDownloadHearsNothing) {
    serve("/c/slow.png", "slow");
    server.addFault(delayed("/c/slow.png", 200));
    view->load(banner("/c/slow.png"));
    // Makes sure the request has reached the server, so the view is destroyed in mid-download and
    // not before it began.
    ASSERT_TRUE(cloudtest::awaitTrue([&] { return server.count("/c/slow.png") == 1; }));
    view.reset();
    // Twice the 200 ms delay, so the answer would have come within this time if anything still
    // listened.
    cloudtest::pumpUntil([] { return false; }, 400);
    EXPECT_TRUE(listener.states.empty());
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(RendererViewTest, TheViewFactoryMakesItForRendererPlacements) {
    RendererView::registerMaker();
    qvs::ads::Ad ad;
    ad.params = banner("/c/x.png");
    ad.renderer = [](const std::string&, const std::string&, const std::vector<unsigned char>&) { return true; };
    std::shared_ptr<qvs::ads::View> made =
        qvs::ads::ViewFactory::createView(service, "InGameNative.x", &listener, ad, nullptr, nullptr);
    // The cast gives null for a view of another class as well as for no view at all, so one check
    // covers both.
    EXPECT_NE(nullptr, dynamic_cast<RendererView*>(made.get()));
    // The maker is registered through a static call and would outlast this test, so it is taken
    // out again.
    qvs::ads::ViewFactory::setMaker(qvs::ads::ViewFactory::RENDERER, nullptr);
}

}  // namespace

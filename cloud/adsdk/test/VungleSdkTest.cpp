// The Vungle adapter against the network's stand-in: start-up and
// initialisation, playability filtered by placement and visibility, the active
// adapter, closes with their flags, and the failure rows.
#include "AdsSdkFixture.h"

#include <adsdk/detail/GlobalVungleDelegate.h>
#include <io/test/TempDir.h>

namespace adsdktest {
namespace {

using platform::VungleSDK;
using qvs::ads::detail::GlobalVungleDelegate;

// Takes the Vungle adapter through start, initialisation, load, show and close against one shared
// VungleSDK object. The network's answers go through GlobalVungleDelegate, which matches
// playability to a placement and sends show and close to the active adapter alone. The SDK and its
// cached ads outlive an adapter, so a second adapter can be ready at once, and table rows call
// resetNetworks() to begin afresh. ready() brings an adapter to a filled placement and takes its
// "ready YES" away, so the caller's checks start after it.
struct VungleAdapter : AdsSdkTest {
    VungleSDK& sdk() { return VungleSDK::sharedSDK(); }
    void load(const char* zones = "p1, p2") { adapter->load({{"appId", "app"}, {"zoneId", zones}}); }
    // Started, initialised and filled.
    void ready() {
        make("VungleSdk");
        load();
        pump();
        pump();
        ASSERT_EQ(delegate.take(), (Events{"ready YES"}));
    }
};

TEST_F(VungleAdapter, StartsWithEveryPlacementAndLoadsTheFirstOnceInitialised) {
    make("VungleSdk");
    load();
    EXPECT_EQ(sdk().script.starts, 1);
    // The list "p1, p2" is split at the comma and the space is trimmed from the second name.
    EXPECT_EQ(sdk().script.placements, (std::vector<std::string>{"p1", "p2"}));
    // One round of events at a time, so that initialisation and fill can be checked apart; ready()
    // pumps twice for the same two steps.
    lang::event::EventProcessor::getDefault().process(0);  // initialised, but not yet filled
    // Both placements went into the start, but only the first is loaded.
    EXPECT_EQ(sdk().script.loads, (std::vector<std::string>{"p1"}));
    EXPECT_TRUE(delegate.take().empty()) << "the playability update reports";
    lang::event::EventProcessor::getDefault().process(0);
    EXPECT_EQ(delegate.take(), (Events{"ready YES"}));

    make("VungleSdk");
    load("p1");
    EXPECT_EQ(delegate.take(), (Events{"ready YES"})) << "cached: at once, no second start";
    EXPECT_EQ(sdk().script.starts, 1);
}

TEST_F(VungleAdapter, StartAndLoadFailures) {
    iotest::LogCapture log;
    const struct {
        const char* what;
        std::function<void(VungleSDK&)> script;
        const char* zones;
        Events events;
        const char* logged;
    } cases[] = {
        {"ids", [](VungleSDK&) {}, "", {"error -2 invalid config", "ready NO"}, nullptr},
        {"zones", [](VungleSDK&) {}, ", ", {"error -8 parse error", "ready NO"}, "Failed to parse zones"},
        {"start", [](VungleSDK& s) { s.script.startError = platform::AdNetworkError{1, "bad app", ""}; }, "p1",
         {"error -2 invalid config", "ready NO"}, "Failed to start, error: bad app"},
        {"initialise", [](VungleSDK& s) { s.script.initializeError = platform::AdNetworkError{2, "offline", ""}; },
         "p1", {"error -6 loading failed", "ready NO"}, "Failed to initialize SDK: offline"},
        {"load", [](VungleSDK& s) { s.script.loadError = platform::AdNetworkError{3, "no slot", ""}; }, "p1",
         {"error -6 loading failed", "ready NO"}, "Failed to load placement, error: no slot"},
        {"no fill", [](VungleSDK& s) { s.script.loadsFill = false; }, "p1", {"error -3 no fill", "ready NO"}, nullptr},
    };
    // An empty zone text counts as a missing id (-2), while ", " is present but yields no name
    // (-8). A refused start is also reported as -2, but a failed initialisation or load as -6.
    for (const auto& c : cases) {
        resetNetworks();
        // Scripted after the reset, which would clear it, and before load(), which starts the
        // network.
        c.script(sdk());
        make("VungleSdk");
        load(c.zones);
        pump();
        pump();
        EXPECT_EQ(delegate.take(), c.events) << c.what;
        // A null entry leaves the log unchecked; it does not assert that nothing was logged.
        if (c.logged) {
            EXPECT_TRUE(log.has(lang::log::ERROR, c.logged)) << c.what;
        }
    }
    // Not initialised: the next load starts the network again.
    resetNetworks();
    // The error is spent on the first start, so the second adapter's load can start the network
    // again and succeed.
    sdk().script.initializeError = platform::AdNetworkError{2, "offline", ""};
    make("VungleSdk");
    load("p1");
    pump();
    delegate.take();
    make("VungleSdk");
    load("p1");
    pump();
    pump();
    EXPECT_EQ(sdk().script.starts, 2);
    EXPECT_EQ(delegate.take(), (Events{"ready YES"}));
}

TEST_F(VungleAdapter, PlayabilityCountsOnlyForItsPlacementWhileNotVisible) {
    ready();
    GlobalVungleDelegate* global = GlobalVungleDelegate::instance();
    // The adapter was started with p2 as well, but it answers only for the placement it loaded,
    // p1.
    global->vungleAdPlayabilityUpdate(false, "p2");
    EXPECT_TRUE(delegate.take().empty());
    global->vungleAdPlayabilityUpdate(false, "p1");
    global->vungleAdPlayabilityUpdate(true, "p1");
    EXPECT_EQ(delegate.take(), (Events{"error -3 no fill", "ready NO", "ready YES"}));
    adapter->poke();
    // The cache changes without a callback, so the poke has to ask the SDK. The poke before it
    // repeats "ready YES", as this adapter does not drop repeats.
    sdk().setCached("p1", false);
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"ready YES", "error -5 watchdog", "ready NO"}));
    sdk().setCached("p1", true);
    adapter->present();
    global->vungleAdPlayabilityUpdate(true, "p1");
    // The empty record also shows that present() itself reports nothing; "shown" arrives with a
    // later pump.
    EXPECT_TRUE(delegate.take().empty()) << "visible";
    sdk().closeShown({true, false});
}

TEST_F(VungleAdapter, ClosesReportTheirDownloadAndCompletionFlags) {
    // The first flag decides between "hidden YES" and "hidden NO". The second, a download, adds a
    // "click" that is reported only at the close, just before "hidden".
    const struct {
        platform::VungleViewInfo info;
        Events events;
    } cases[] = {
        {{true, false}, {"shown", "hidden YES"}},
        {{false, false}, {"shown", "hidden NO"}},
        {{true, true}, {"shown", "click", "hidden YES"}},
    };
    for (const auto& c : cases) {
        resetNetworks();
        ready();
        adapter->present();
        EXPECT_EQ(presentedKind(), VungleSDK::KIND);
        pump();
        sdk().closeShown(c.info);
        EXPECT_EQ(delegate.take(), c.events);
        EXPECT_EQ(GlobalVungleDelegate::instance()->activeDelegate(), nullptr);
    }
}

TEST_F(VungleAdapter, OnlyTheActiveAdapterHearsShowAndClose) {
    ready();
    RecordingDelegate other;
    // Shares placement p1 with the fixture's adapter but reports to its own delegate, so the
    // events of the two can be told apart.
    std::shared_ptr<qvs::ads::AdsSdkInterface> second = qvs::ads::AdsSdkFactory::createSdk("VungleSdk", 0);
    second->setDelegate(&other);
    second->load({{"appId", "app"}, {"zoneId", "p1"}});
    EXPECT_EQ(other.take(), (Events{"ready YES"}));
    adapter->present();
    EXPECT_EQ(GlobalVungleDelegate::instance()->activeDelegate(), adapter.get());
    second->present();
    // Refused because another ad is playing, this ends in "ready NO"; a play the network itself
    // refuses ends in "hidden NO", as below.
    EXPECT_EQ(other.take(), (Events{"error -9 show failed", "ready NO"})) << "the one ad is playing";
    EXPECT_EQ(GlobalVungleDelegate::instance()->activeDelegate(), adapter.get());
    pump(5);
    EXPECT_EQ(delegate.take(), (Events{"shown", "hidden YES"}));
    EXPECT_TRUE(other.take().empty());

    // A play the network refuses leaves no active adapter behind.
    sdk().setCached("p1", true);
    sdk().script.playError = platform::AdNetworkError{5, "busy", ""};
    second->present();
    EXPECT_EQ(other.take(), (Events{"error -9 show failed", "hidden NO"}));
    EXPECT_EQ(GlobalVungleDelegate::instance()->activeDelegate(), nullptr);

    adapter->present();
    // Destroyed straight after present(), the adapter has to leave both the active slot and the
    // set; the one entry left is second.
    adapter.reset();
    EXPECT_EQ(GlobalVungleDelegate::instance()->activeDelegate(), nullptr);
    EXPECT_EQ(GlobalVungleDelegate::instance()->size(), 1u);
    // Gives the network time to run and close a show, which must not reach the destroyed adapter.
    pump(5);
    EXPECT_TRUE(delegate.take().empty());
    second.reset();
}

}  // namespace
}  // namespace adsdktest

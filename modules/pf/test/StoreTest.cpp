// Store links by system version, the launch variants, product ids from links, and
// the in-application product page with its listener.
#include <gtest/gtest.h>

#include <pf/AppStoreLauncher.h>
#include <pf/ProductPage.h>
#include <pf/StoreSettings.h>

#include "PfTestFixture.h"

namespace {

// All three callbacks write to one list, so a test checks their order as well as their number.
struct StoreEvents : pf::StoreListener {
    void onStoreFailed() override { events.push_back("failed"); }
    void onStoreOpened() override { events.push_back("opened"); }
    void onStoreClosed() override { events.push_back("closed"); }
    std::vector<std::string> events;
};

using Store = pftest::PfTest;

}  // namespace

// The system version picks the link. 6.1.3 uses olderHost and has a separate review page; 7.0 and
// 7.0.3 get the plain application page even when a review is asked for; from 7.1 on a review
// request leads to the reviews page on host. The id and the affiliate token appear in each form.
TEST_F(Store, URLsFollowTheSystemVersionAndReviewFlag) {
    pf::StoreSettings s;
    s.host = "new.host";
    s.olderHost = "old.host";
    s.affiliateToken = "Ab12Cd";
    pf::StoreSettings::setCurrent(s);
    const std::string reviews =
        "itms-apps://new.host/WebObjects/MZStore.woa/wa/viewContentsUserReviews?onlyLatestVersion=true&pageNumber=0"
        "&sortOrdering=1&type=Purple+Software&id=42&mt=8&at=Ab12Cd";
    const std::string appPage = "itms-apps://new.host/app/id42?mt=8&at=Ab12Cd";
    // The rows sit on both sides of each change. "10.2" would sort before "7.1" as text, so
    // versions have to be compared by number, and "9" checks one without a minor part.
    struct Case {
        const char* version;
        bool review;
        std::string url;
    } cases[] = {
        {"6.1.3", true,
         "itms-apps://old.host/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=42&mt=8&at=Ab12Cd"},
        {"6.1.3", false, "itms-apps://old.host/WebObjects/MZStore.woa/wa/viewSoftware?id=42&mt=8&at=Ab12Cd"},
        {"7.0", true, appPage},
        {"7.0.3", true, appPage},
        {"7.0.3", false, appPage},
        {"7.1", true, reviews},
        {"8.0", true, reviews},
        {"8.0", false, appPage},
        {"10.2", true, reviews},
        {"9", false, appPage},
    };
    for (const Case& c : cases) {
        // Several rows expect the same URL, so the trace names the version and the review flag of
        // the row that failed.
        SCOPED_TRACE(std::string(c.version) + (c.review ? " review" : ""));
        EXPECT_EQ(c.url, pf::AppStoreLauncher::storeURL("42", c.review, c.version));
    }
}

// Without custom settings the current ones carry the default token of six characters, and a store
// link is built from that same host and token.
TEST_F(Store, DefaultSettingsCarryAToken) {
    const pf::StoreSettings& s = pf::StoreSettings::current();
    EXPECT_EQ(6u, s.affiliateToken.size());
    EXPECT_EQ(s.affiliateToken, pf::StoreSettings::defaultAffiliateToken());
    EXPECT_EQ("itms-apps://" + s.host + "/app/id7?mt=8&at=" + s.affiliateToken,
              pf::AppStoreLauncher::storeURL("7", false, "8.0"));
}

TEST_F(Store, LaunchByURLOpensTheLinkForTheCurrentSystem) {
    launched.answer = false;  // the result does not depend on the system's answer
    // The two versions lie on either side of 7.1. With the review flag set both times, 7.0.3 must
    // open the application page and 8.0 the reviews page.
    for (const char* version : {"7.0.3", "8.0"}) {
        platform::DeviceProfile p = platform::DeviceProfile::tablet();
        p.systemVersion = version;
        // launch takes no version argument; it reads the current device, so the profile has to be
        // replaced before each call.
        platform::setCurrentDevice(p);
        // The URL variant works without a listener, since nothing is reported after the link is
        // handed to the system.
        EXPECT_TRUE(pf::AppStoreLauncher::launch("42", pf::AppStoreLauncher::VARIANT_URL, true, nullptr));
    }
    const std::string& s = pf::StoreSettings::current().host;
    const std::string& token = pf::StoreSettings::current().affiliateToken;
    EXPECT_EQ((std::vector<std::string>{"itms-apps://" + s + "/app/id42?mt=8&at=" + token,
                                        "itms-apps://" + s +
                                            "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?onlyLatestVersion=true"
                                            "&pageNumber=0&sortOrdering=1&type=Purple+Software&id=42&mt=8&at=" +
                                            token}),
              launched.opened);
}

// Variant 3 is supported from the start, while 2 depends on the system's product controller and is
// asked about afresh at each call: it turns from false to true once setSupported is called.
TEST_F(Store, UnsupportedVariantsThrow) {
    StoreEvents listener;
    for (int variant : {0, 1, 2, 4}) {
        SCOPED_TRACE(variant);
        EXPECT_FALSE(pf::AppStoreLauncher::isSupported(variant));
        // An unsupported variant raises an exception with this text. The listener is not told as
        // well, which the empty event list at the end confirms.
        EXPECT_EQ("AppStoreLauncher does not support this storeVariant",
                  iotest::errorOf<lang::Exception>([&] { pf::AppStoreLauncher::launch("1", variant, false, &listener); }));
    }
    EXPECT_TRUE(pf::AppStoreLauncher::isSupported(3));
    platform::StoreProductViewController::setSupported(true);
    EXPECT_TRUE(pf::AppStoreLauncher::isSupported(2));
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(Store, ExtractProductId) {
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"123456", "123456"},
        {"http://store.example/app/game/id123?mt=8", "123"},
        {"http://store.example/app/game/id123", "123"},
        {"http://store.example/app/game/id", "http://store.example/app/game/id"},
        {"http://store.example/app/game", "http://store.example/app/game"},
        {"https://store.example/app/game/id123", "https://store.example/app/game/id123"},
        {"http://other.example/app/id9", "http://other.example/app/id9"},
        {"http://store.example/x/idea/id5?q", "ea/id5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.id, pf::extractProductId(c.text));
    }
}

TEST_F(Store, ProductPageUnsupportedFailsAtOnceOnlyWithAListener) {
    showWindow();
    StoreEvents listener;
    EXPECT_FALSE(pf::isProductPageSupported());
    // The failure is reported inside the call, before any pump, so a caller must be ready for the
    // callback before showProductInStore returns.
    pf::showProductInStore("123", &listener);
    EXPECT_EQ((std::vector<std::string>{"failed"}), listener.events);
    // With no listener the call has nobody to tell and must simply return. The pump that follows
    // would bring out a load or a presentation that had been queued by mistake.
    pf::showProductInStore("123", nullptr);
    pftest::pump();
    EXPECT_TRUE(platform::StoreProductViewController::loadedItemIds().empty());
    EXPECT_TRUE(platform::presentationRecords().empty());
}

TEST_F(Store, ScriptedProductPageOpensAndClosesOverTheRoot) {
    showWindow();
    platform::StoreProductViewController::setSupported(true);
    StoreEvents listener;
    // The product page variant accepts a full link as well as a bare id: 777 is taken out of the
    // URL before loading, and the review flag makes no difference to the page.
    EXPECT_TRUE(pf::AppStoreLauncher::launch("http://store.example/app/id777?mt=8",
                                             pf::AppStoreLauncher::VARIANT_PRODUCT_PAGE, true, &listener));
    EXPECT_TRUE(listener.events.empty());  // loading completes later, on the main thread
    pftest::pump();
    EXPECT_EQ((std::vector<int64_t>{777}), platform::StoreProductViewController::loadedItemIds());
    EXPECT_EQ((std::vector<std::string>{"opened"}), listener.events);
    auto* page = dynamic_cast<platform::StoreProductViewController*>(root->presentedViewController());
    ASSERT_NE(nullptr, page);
    // Closing the page from its own side must both dismiss it from the root and tell the listener,
    // here within the call.
    page->close();
    EXPECT_EQ((std::vector<std::string>{"opened", "closed"}), listener.events);
    EXPECT_EQ(nullptr, root->presentedViewController());
    const auto& r = platform::presentationRecords();
    // One presentation and one dismissal, both animated and both on the root; a page shown twice
    // would add records.
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(platform::PresentationRecord::PRESENT, r[0].action);
    EXPECT_EQ("Root", r[0].presenter);
    EXPECT_EQ("StoreProductViewController", r[0].presented);
    EXPECT_TRUE(r[0].animated);
    EXPECT_EQ(platform::PresentationRecord::DISMISS, r[1].action);
    EXPECT_TRUE(r[1].animated);
}

TEST_F(Store, ProductNotFoundOrErrorFails) {
    showWindow();
    platform::StoreProductViewController::setSupported(true);
    // Either a false result or an error text makes the load fail. The warning belongs to the false
    // result alone: an error that comes with a true result still reports "failed" but logs
    // nothing.
    struct Case {
        bool result;
        const char* error;
        bool logged;
    } cases[] = {{false, "", true}, {false, "offline", true}, {true, "offline", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        platform::StoreProductViewController::setLoadScript({c.result, c.error});
        // A new listener for each case keeps the events apart. The pump below completes the load
        // while this listener is still alive, since the callback goes through its raw address.
        StoreEvents listener;
        // Capturing has to begin before the call, because the warning is written when the load
        // completes during the pump.
        iotest::LogCapture log;
        pf::showProductInStore("5", &listener);
        pftest::pump();
        EXPECT_EQ((std::vector<std::string>{"failed"}), listener.events);
        EXPECT_EQ(c.logged, log.has(lang::log::WARNING, "Product not found in the Store"));
        if (c.logged) {
            EXPECT_EQ("Store", log.records.at(0).tag);
            // The warning is raised in the load's completion, and its record carries this function
            // name, which is part of what the test fixes.
            EXPECT_STREQ("showProductInStore_block_invoke", log.records.at(0).function);
        }
        // A failed load must not leave a page on the root.
        EXPECT_EQ(nullptr, root->presentedViewController());
    }
}

// There is one listener slot for all pages. Both loads are started before the pump, so the second
// call has replaced the listener by the time the first load completes.
TEST_F(Store, OnlyTheLatestCallersListenerIsTold) {
    showWindow();
    platform::StoreProductViewController::setSupported(true);
    StoreEvents first, second;
    pf::showProductInStore("1", &first);
    pf::showProductInStore("2", &second);
    pftest::pump();
    EXPECT_TRUE(first.events.empty());
    // The second page finds the root busy with the first; both report to the second.
    EXPECT_EQ((std::vector<std::string>{"opened", "opened"}), second.events);
    // Replacing the listener does not cancel the earlier load; both ids are loaded, in the order
    // of the calls.
    EXPECT_EQ((std::vector<int64_t>{1, 2}), platform::StoreProductViewController::loadedItemIds());
}

// The other network's bidder token in the ad requests: once this module's view
// kind is registered, the ads configuration sends the network's token as "fbt"
// in the "cs" of every ad request cloudsim receives.
#include <ads/test/AdsFixture.h>

#include <ads/AdRequester.h>
#include <ads/AdsRequest.h>
#include <adnetworks/FBAdSettings.h>
#include <adsdk/AdsSdkView.h>

namespace adstest {
namespace {

class BidderToken : public AdsFixture {
protected:
    void TearDown() override {
        qvs::ads::setFacebookBidderTokenSource(nullptr);
        platform::FBAdSettings::resetForTesting();
        AdsFixture::TearDown();
    }
    // The "cs" of one ad request made now, parsed.
    util::JSON requestedCs() {
        server.clearJournal();
        auto requester = std::make_shared<qvs::ads::AdRequester>("T", impl().config, impl());
        requester->fetch(0, 0, false, false, {});
        EXPECT_TRUE(pumpUntil([&] { return !posts(AD).empty(); }) && settle());
        EXPECT_TRUE(pumpUntil([&] { return requester->getState() != qvs::ads::AdRequester::REQUESTING; }));
        const std::vector<cloudsim::Exchange> list = posts(AD);
        return list.empty() ? util::JSON() : util::JSON::parse(value(list.back(), "cs"));
    }
};

TEST_F(BidderToken, AnAdRequestCarriesTheNetworksToken) {
    struct Case {
        const char* name;
        bool registered;
        const char* token;
        const char* fbt;  // null: no "fbt" in "cs"
    };
    const Case cases[] = {
        {"a token but the kind not registered", false, "tok-unseen", nullptr},
        {"registered, the network has no token", true, "", nullptr},
        {"registered with a token", true, "tok-4f2a9c", "tok-4f2a9c"},
    };
    ASSERT_TRUE(loginNow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the service starts, as the worker reads it.
        platform::FBAdSettings::setBidderToken(c.token);
        qvs::ads::setFacebookBidderTokenSource(nullptr);
        if (c.registered) qvs::ads::AdsSdkView::registerMaker();
        qvs::ads::Config::forgetDeviceParameters();
        makeAds();
        ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
        const util::JSON cs = requestedCs();
        ASSERT_TRUE(cs.has("ppi")) << "the device parameters were sent";
        if (c.fbt) {
            EXPECT_EQ(cs.getString("fbt"), c.fbt);
        } else {
            EXPECT_FALSE(cs.has("fbt"));
        }
        ads.reset();
    }
}

}  // namespace
}  // namespace adstest

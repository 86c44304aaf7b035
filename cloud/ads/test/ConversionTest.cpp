// Conversion tracking: "track/download" once per installation after login.
#include <ads/test/AdsFixture.h>

#include <util/RegistryAccessor.h>

namespace adstest {

class AdsConversionTest : public AdsFixture {
protected:
    // The pointer refers into the registry, so the caller passes the accessor and keeps it alive
    // while using the result. Null means that no flag is stored, which is different from a stored
    // false.
    static const util::JSON* flag(util::RegistryAccessor& accessor) {
        const util::JSON* a = accessor.getRegistry().tryGet("ads");
        return a ? a->tryGet("conversionTracked") : nullptr;
    }
    // A failed ASSERT leaves only this helper: the calling test goes on with its next line.
    void request(const std::string& name) {
        ads->addPlacement(name);
        ASSERT_TRUE(awaitAnswer(name));
    }
};

TEST_F(AdsConversionTest, TrackedOnceAndRememberedAcrossRuns) {
    startReady();
    // In these tests conversionState is 1 while the post is under way, 2 once it is done and 0
    // again after a failure.
    ASSERT_TRUE(pumpUntil([&] { return impl().conversionState == 2; }));
    auto downloads = posts(DOWNLOAD);
    ASSERT_EQ(1u, downloads.size());
    EXPECT_EQ((std::vector<std::string>{"did", "cs"}), keys(downloads[0]));
    EXPECT_TRUE(util::JSON::parse(value(downloads[0], "cs")).has("ppi"));
    {
        util::RegistryAccessor accessor;
        ASSERT_TRUE(flag(accessor));
        EXPECT_EQ(util::JSON(true), *flag(accessor));
    }
    request("A");
    ads.reset();
    makeAds();
    ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    // The new service takes this from the stored flag, with no second post.
    EXPECT_EQ(2, impl().conversionState);
    request("B");
    // Leaves time for a stray post to arrive. The journal was not cleared, so the one post
    // expected below covers both runs.
    settle(100);
    EXPECT_EQ(1u, posts(DOWNLOAD).size());
}

TEST_F(AdsConversionTest, AFailedPostIsRetriedAtTheNextAdRequest) {
    reply(DOWNLOAD, 500, "busy");
    startReady();
    // Waits for both conditions, since the server counts the post before the client has handled
    // the 500 and gone back to 0.
    ASSERT_TRUE(pumpUntil([&] { return posts(DOWNLOAD).size() == 1 && impl().conversionState == 0; }));
    {
        util::RegistryAccessor accessor;
        EXPECT_FALSE(flag(accessor));
    }
    // The failure sets off no retry of its own; the next ad request does.
    request("A");
    ASSERT_TRUE(pumpUntil([&] { return impl().conversionState == 2; }));
    EXPECT_EQ(2u, posts(DOWNLOAD).size());
}

TEST_F(AdsConversionTest, RequestsWhileThePostIsInFlightSendItOnce) {
    cloudsim::Fault slow;
    slow.path = DOWNLOAD;
    slow.kind = cloudsim::Fault::DELAY;
    // Long enough to keep the state at 1 while all three placements ask for their ads.
    slow.ms = 400;
    slow.count = 1;
    server.addFault(slow);
    ASSERT_TRUE(loginNow());
    makeAds();
    for (const char* name : {"A", "B", "C"}) ads->addPlacement(name);
    ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    EXPECT_EQ(1, impl().conversionState);
    ASSERT_TRUE(awaitAnswer("C"));
    ASSERT_TRUE(pumpUntil([&] { return impl().conversionState == 2; }));
    EXPECT_EQ(1u, posts(DOWNLOAD).size());
}

// The presence of the flag decides, not its value.
TEST_F(AdsConversionTest, AStoredFalseFlagStillCountsAsTracked) {
    {
        util::RegistryAccessor accessor;
        accessor.getRegistry()["ads"]["conversionTracked"] = util::JSON(false);
    }
    startReady();
    request("A");
    EXPECT_EQ(2, impl().conversionState);
    EXPECT_TRUE(posts(DOWNLOAD).empty());
}

}  // namespace adstest

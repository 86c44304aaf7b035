// The cloud configuration's session record, its service answers and its fetch
// thread: a configuration destroyed while its fetch runs, and a fetch of an
// identity that is already logged in.
#include <chrono>
#include <thread>

#include <GameLua/services/DeviceCloudConfiguration.h>
#include <core/test/Await.h>
#include <identity/Identity.h>
#include <identity/test/CloudFixture.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

namespace {

constexpr const char* SESSIONS = "/session/1/apps/PlumoraFull/sessions";

const CloudConfiguration::Parameters GAME{"PlumoraFull", "2.6.9", cloudtest::SECRET, "apple", "HD"};

class CloudConfigurationFetchTest : public cloudtest::CloudFixture {
protected:
    std::unique_ptr<services::DeviceCloudConfiguration> make() {
        services::CloudSettings settings;
        settings.url = server.url();
        return std::make_unique<services::DeviceCloudConfiguration>(GAME, settings);
    }
    lang::clock::ManualWallClock wall;
};

TEST_F(CloudConfigurationFetchTest, TheSessionRecordFollowsTheGamesValues) {
    services::CloudSettings settings;
    settings.url = "https://cloud.example/base//";
    const qvs::IdentitySessionParameters p = services::DeviceCloudConfiguration::sessionParameters(GAME, settings);
    const std::vector<std::string> fields = {p.serverUrl, p.appId,  p.version,    p.clientSecret,
                                             p.locale,    p.distributionChannel, p.definition, p.build};
    const std::vector<std::string> expected = {"https://cloud.example/base", "PlumoraFull", "2.6.9", cloudtest::SECRET,
                                               "",  "apple", "HD", ""};
    EXPECT_EQ(expected, fields);
    for (const char* name : {"", "ads", "channel", "no such service"})
        EXPECT_TRUE(services::DeviceCloudConfiguration::isServiceAvailable(name)) << name;
    EXPECT_EQ(&CloudConfiguration::identityServiceName(), &CloudConfiguration::identityServiceName());
    EXPECT_EQ("identityLevel2", CloudConfiguration::identityServiceName());
}

TEST_F(CloudConfigurationFetchTest, AConfigurationDestroyedDuringItsFetchLeavesTheThreadSafe) {
    for (int i = 0; i < 5; ++i) {
        auto cloud = make();
        EXPECT_FALSE(cloud->pollCloudConfiguration());
        EXPECT_TRUE(cloud->isFetching());
        cloud.reset();
    }
    // The fetch threads and the logins they started end by themselves (a login
    // whose identity went first is dropped); nothing reaches a gone configuration.
    cloudtest::pumpUntil([] { return false; }, 1500);
    // At most one login per configuration, each with its one re-send without a
    // stored refresh token that the server refused.
    EXPECT_LE(server.count(SESSIONS), 10u);
}

TEST_F(CloudConfigurationFetchTest, ALoggedInIdentityIsFetchedWithoutALogin) {
    auto cloud = make();
    ASSERT_TRUE(cloudtest::pumpUntil([&] {
        cloud->pollCloudConfiguration();
        return !cloud->isFetching() && cloud->account().isLoggedIn();
    }, 10000));
    ASSERT_TRUE(cloud->pollCloudConfiguration());
    cloud->clearFetched();
    wall.advanceSeconds(61);
    EXPECT_FALSE(cloud->pollCloudConfiguration());  // a new fetch, on its thread
    EXPECT_TRUE(cloudtest::pumpUntil([&] { return !cloud->isFetching(); }));
    EXPECT_TRUE(cloud->pollCloudConfiguration());
    EXPECT_EQ(1u, server.count(SESSIONS));
}

}  // namespace

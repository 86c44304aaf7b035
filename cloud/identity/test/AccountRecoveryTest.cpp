// The player's account survives the loss of its refresh token: cloudsim finds
// the account of a login without a token from the device id it sends, so a
// token lost with a killed process (the server already rotated it) and a 401
// for a stored token both lead back to the same public account.
#include <identity/test/IdentityFixture.h>

#include <net/HttpRequest.h>

namespace {

class AccountRecovery : public cloudtest::IdentityFixture {
protected:
    // A first start: the player's account, its public id.
    std::string firstStart() {
        auto identity = makeIdentity();
        login(*identity);
        EXPECT_TRUE(awaitCallbacks(1));
        EXPECT_TRUE(identity->isLoggedIn());
        return identity->getPublicAccountId();
    }
    // A later start: a login from what the registry holds; its public id.
    std::string nextStart(size_t callbacksBefore) {
        auto identity = makeIdentity();
        login(*identity);
        EXPECT_TRUE(awaitCallbacks(callbacksBefore + 1));
        EXPECT_TRUE(identity->isLoggedIn());
        EXPECT_EQ("success", seen.back());
        return identity->getPublicAccountId();
    }
};

TEST_F(AccountRecovery, ARotatedTokenLostByAKillFindsTheSameAccount) {
    const std::string player = firstStart();
    ASSERT_FALSE(player.empty());
    const std::string lost = cloudValue("WexelIdentityRefreshToken");
    // The second start's login answered and rotated the token; the process died
    // before the registry was written, so the registry still holds the old one.
    EXPECT_EQ(player, nextStart(1));
    ASSERT_NE(lost, cloudValue("WexelIdentityRefreshToken"));
    setCloudValue("WexelIdentityRefreshToken", lost);

    const size_t postsBefore = sessionPosts();
    EXPECT_EQ(player, nextStart(2));
    EXPECT_EQ(postsBefore + 2, sessionPosts()) << "the used token refused, then a login without it";
    EXPECT_TRUE(util::JSON::parse(server.journal().back().body)["refresh"]["token"].isNull());
    EXPECT_EQ(1u, accounts().accountCount());
}

TEST_F(AccountRecovery, AnInjected401FindsTheSameAccount) {
    const std::string player = firstStart();
    fault("/session/1/apps/app/sessions", cloudsim::Fault::REVOKED_REFRESH);
    EXPECT_EQ(player, nextStart(1));
    EXPECT_EQ(3u, sessionPosts());
    EXPECT_EQ(1u, accounts().accountCount());
}

// Another device (another device id) is another player.
TEST_F(AccountRecovery, AnotherDeviceGetsAnAccountOfItsOwn) {
    const std::string player = firstStart();
    const util::JSON first = util::JSON::parse(server.journal().back().body);
    util::JSON other = first;
    other["access"]["persistentGuid"] = first["access"].getString("persistentGuid") + "0";
    const net::HttpResponse answer = net::HttpRequest().post(server.url() + "/session/1/apps/app/sessions",
                                                             other.toString());
    ASSERT_EQ(200, answer.statusCode) << answer.body;
    EXPECT_NE(player, util::JSON::parse(answer.body)["profile"].getString("publicAccountId"));
    EXPECT_EQ(2u, accounts().accountCount());
}

}  // namespace

// Logins through a social network: Game Center over the GameKit stand-in and
// "external/auth" at cloudsim, the provider's roads, and a network with no service.
#include <identity/test/IdentityFixture.h>

#include <core/Exception.h>
#include <gamekit/LocalPlayer.h>
#include <identity/AccountUUID.h>
#include <identity/SocialNetworkLoginProvider.h>

namespace {

using Strings = std::vector<std::string>;

// Drives Identity logins through Game Center and Facebook against the simulated server and checks
// what the callbacks, the requests and the stored values show. Every test starts with the player
// G:100 signed in to the process-wide LocalPlayer and with an identity that has already logged in
// by method 0, so a social login acts on an existing account. Logins finish asynchronously: a test
// starts one, awaits callbacks, then compares the texts gathered in seen. Since seen collects
// across logins, it has to be cleared before the next one. The last tests call the provider
// directly and drop an identity during a login.
class SocialLogin : public cloudtest::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        platform::LocalPlayer::localPlayer().reset();
        platform::LocalPlayerState state;
        state.authenticated = true;
        state.player = platform::GameKitPlayer{"G:100", "ace", "Ace Player"};
        // A fatal failure here makes gtest skip the test body, so no login runs without the
        // signed-in player.
        ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(state));
    }
    void TearDown() override {
        // The player is shared by the whole process, so it is reset again for whatever test runs
        // next.
        platform::LocalPlayer::localPlayer().reset();
        IdentityFixture::TearDown();
    }
    // A logged-in identity (method 0) with its callbacks forgotten.
    std::shared_ptr<qvs::Identity> loggedIn() {
        auto identity = makeIdentity();
        login(*identity);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns the identity.
        EXPECT_TRUE(awaitCallbacks(1));
        seen.clear();
        return identity;
    }
};

TEST_F(SocialLogin, GameCenterLinksTheGuestAndReplacesTheAccountUUID) {
    auto identity = loggedIn();
    const std::string accountId = identity->getAccountId();
    const std::string publicId = identity->getPublicAccountId();
    // Read after the first login, so a later difference comes from the Game Center login alone.
    const std::string uuidBefore = qvs::getAccountUUID();
    accounts().addAvatar(accountId, "g.png", std::string(20, 'g'), 64);
    login(*identity, qvs::Identity::LOGIN_GAME_CENTER);
    ASSERT_TRUE(awaitCallbacks(1, 200));
    EXPECT_EQ((Strings{"succeeded", "success"}), seen);

    cloudsim::Exchange auth;
    // The loop runs through the whole journal, so auth ends up as the latest request to this path.
    for (const auto& x : server.journal())
        if (x.path == "/identity/2.0/external/auth") auth = x;
    const util::JSON body = util::JSON::parse(auth.body);
    EXPECT_EQ("gamecenter", body.getString("provider"));
    EXPECT_EQ("G:100", body["externalAttributes"].getString("userId"));
    EXPECT_FALSE(body["externalAttributes"].has("accessToken"));
    EXPECT_EQ(1u, server.count("/avatars/g.png"));
    // The hash remembered for the downloaded picture has to equal the one in the server's profile.
    EXPECT_EQ(accounts().profile(accountId)["personal"]["imageAssets"][0].getString("hash"),
              cloudValue("avatarAsset#g.png"));

    EXPECT_EQ(1, identity->getAccountState());
    EXPECT_EQ(publicId, identity->getPublicAccountId());
    // The new access token must still belong to the guest's account: the login linked G:100 to it
    // and created no second account.
    EXPECT_EQ(accountId, accounts().accountOfAccessToken(identity->getCurrentAccessToken()));
    EXPECT_NE(uuidBefore, qvs::getAccountUUID()) << "a guest became a linked account";
    EXPECT_EQ(accountId, accounts().accountOfRefreshToken(cloudValue("WexelIdentityRefreshToken")));
}

TEST_F(SocialLogin, GameCenterIntoAnotherAccountKeepsTheAccountUUID) {
    const std::string other = accounts().createAccount(util::JSON(util::JSON::Type::Object));
    // The link has to exist before the login. It makes G:100 belong to another account, so the
    // identity moves there: the account id changes and the UUID stays, the reverse of the previous
    // test.
    accounts().link("gamecenter", "G:100", other);
    auto identity = loggedIn();
    const std::string uuidBefore = qvs::getAccountUUID();
    login(*identity, qvs::Identity::LOGIN_GAME_CENTER);
    ASSERT_TRUE(awaitCallbacks(1, 200));
    EXPECT_EQ((Strings{"succeeded", "success"}), seen);
    EXPECT_EQ(other, identity->getAccountId());
    EXPECT_EQ(1, identity->getAccountState());
    EXPECT_EQ(uuidBefore, qvs::getAccountUUID());
}

TEST_F(SocialLogin, FailuresReportFailedToLogin) {
    // A network without a service, a signed-out player, no account token, and
    // the exchange refused: each one failure.
    auto identity = loggedIn();
    login(*identity, qvs::Identity::LOGIN_FACEBOOK);
    ASSERT_TRUE(awaitCallbacks(1, 100));
    EXPECT_EQ((Strings{"failure 5 Failed to login"}), seen);

    seen.clear();
    // The player is signed in and the identity has a token, so the 500 answer is what makes this
    // login fail.
    reply("/identity/2.0/external/auth", 500, "down");
    login(*identity, qvs::Identity::LOGIN_GAME_CENTER);
    ASSERT_TRUE(awaitCallbacks(1, 200));
    EXPECT_EQ((Strings{"failure 5 Failed to login"}), seen);

    seen.clear();
    auto fresh = makeIdentity();  // no access token: the blocking client refuses to send
    login(*fresh, qvs::Identity::LOGIN_GAME_CENTER);
    ASSERT_TRUE(awaitCallbacks(1, 100));
    EXPECT_EQ((Strings{"failure 5 Failed to login"}), seen);

    seen.clear();
    platform::LocalPlayerState out;
    // A default state has no authenticated player. This case comes last because the Game Center
    // cases above need the player signed in to fail for their own reasons.
    ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(out));
    login(*identity, qvs::Identity::LOGIN_GAME_CENTER);
    ASSERT_TRUE(awaitCallbacks(1, 100));
    EXPECT_EQ((Strings{"failure 5 Failed to login"}), seen);
}

TEST_F(SocialLogin, ProviderCallbackRules) {
    auto identity = loggedIn();
    // The aliasing constructor points at the impl but shares ownership of the identity, so the
    // identity lives as long as the session is held.
    std::shared_ptr<qvs::IdentitySessionBase> session(identity, identity->getImpl());
    qvs::SocialNetworkLoginProvider provider(session, qvs::Social::getInstance());

    // A callback that throws when told of success is told again, of failure.
    std::mutex lock;
    std::vector<bool> told;
    provider.login(qvs::Identity::LOGIN_GAME_CENTER, [&](bool ok, const qvs::Tokens& tokens) {
        std::lock_guard<std::mutex> g(lock);
        told.push_back(ok);
        if (ok) {
            EXPECT_FALSE(tokens.getAccessToken().empty());
            // The throw turns a finished login into a failed one: the callback runs a second time
            // with false and empty tokens, which leaves told as true, false.
            throw qvs::Exception("refused");
        }
        EXPECT_TRUE(tokens.getAccessToken().empty());
    });
    ASSERT_TRUE(cloudtest::pumpUntil([&] {
        std::lock_guard<std::mutex> g(lock);
        return told.size() == 2;
    }));
    EXPECT_EQ((std::vector<bool>{true, false}), told);

    // An empty callback: the exchange still runs, nobody is told.
    const size_t before = server.count("/identity/2.0/external/auth");
    provider.login(qvs::Identity::LOGIN_GAME_CENTER, nullptr);
    EXPECT_TRUE(cloudtest::pumpUntil([&] { return server.count("/identity/2.0/external/auth") == before + 1; }));
    EXPECT_EQ(qvs::Social::NONE, qvs::getSocialServiceType(qvs::Identity::LOGIN_DEVICE));
    EXPECT_EQ(qvs::Social::FACEBOOK, qvs::getSocialServiceType(qvs::Identity::LOGIN_FACEBOOK));
}

TEST_F(SocialLogin, ADroppedIdentityEndsTheLoginThreadQuietly) {
    auto identity = loggedIn();
    cloudsim::Fault f;
    f.path = "/identity/2.0/external/auth";
    f.kind = cloudsim::Fault::DELAY;
    f.ms = 300;
    f.count = 1;
    server.addFault(f);
    login(*identity, qvs::Identity::LOGIN_GAME_CENTER);
    // Waits until the request has reached the server, so that the identity is dropped in the
    // middle of the exchange and not before it.
    cloudtest::pumpUntil([&] { return server.count("/identity/2.0/external/auth") == 1; });
    identity.reset();
    // The predicate is never true, so this pumps for the full limit, past the delayed answer. A
    // late callback would show up in seen.
    cloudtest::pumpUntil([] { return false; }, 800);
    EXPECT_TRUE(seen.empty());
}

}  // namespace

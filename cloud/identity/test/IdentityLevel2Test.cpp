// The level-2 identity against cloudsim: its request factory, the cached
// profile, the level-2 login road, the avatar images and logout.
#include <identity/test/AccountFixture.h>

#include <core/Exception.h>
#include <identity/IdentityLevel2.h>
#include <identity/WexelLoginRequiredException.h>
#include <io/AppDataFileSystem.h>
#include <io/InputStream.h>

#include <fstream>

namespace {

// Runs a level-2 identity against the simulated account service and compares what the identity
// reports, what the service holds for the account and what is stored under the cloud keys. The
// usual path is to create an account, store a refresh token for it under this key, build the
// identity and log in. Later steps then change one side, by a failing reply, a new avatar or an
// edited profile, and check which of the others follow.
constexpr const char* KEY = "TestRefreshToken";

// Gives the identity a fixed storage key and turns the need for a login into an exception, so that
// a test can see it directly at the call that caused it.
class TestLevel2 : public qvs::IdentityLevel2 {
public:
    using IdentityLevel2::IdentityLevel2;
    std::string getRefreshTokenKey() override { return KEY; }
    void onLoginRequired() override { throw qvs::WexelLoginRequiredException(); }
};

class Level2 : public cloudtest::AccountFixture {
protected:
    // An account whose refresh token is stored, and a level-2 identity logged in as it.
    std::unique_ptr<TestLevel2> loggedIn() {
        account = accounts().createAccount(util::JSON::parse(R"({"nickName": "Nick"})"));
        // The token has to be stored under the same key that TestLevel2 returns, and before
        // login(), which otherwise throws as shown in the test without a stored token.
        setCloudValue(KEY, accounts().issueRefreshToken(account));
        auto id = std::make_unique<TestLevel2>(makeDevice());
        id->login();
        return id;
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(io::AppDataFileSystem::abspath(path), std::ios::binary);
        // Reads the whole file as raw bytes. A file that can't be opened gives an empty string and
        // no error, so compare the result with known content.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string account;
};

// The version depends on the whole path, without regard to case: "PROFILE/Own" gets 3.0 and keeps
// its spelling in the URL, while "refresh/more" and "profile/own/" differ from the listed paths
// and get 2.0.
TEST(IdentityRequestFactory, VersionRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"profile/own", "3.0"}, {"PROFILE/Own", "3.0"}, {"refresh", "3.0"},         {"tdid/login", "3.0"},
        {"guest/upgrade", "3.0"}, {"external/auth", "2.0"}, {"refresh/more", "2.0"}, {"profile/own/", "2.0"}};
    struct Session : qvs::IdentitySessionBase {
        std::vector<std::string> getHeaders() override { return {}; }
        std::string getAccountId() override { return ""; }
        std::string getPublicAccountId() override { return ""; }
        std::string getAccessToken() override { return ""; }
        const qvs::IdentitySessionParameters& getServerUrl() const override { return p; }
        qvs::IdentitySessionParameters p{"http://h", "app", "", "", "", "", "", ""};
    } session;
    for (const auto& c : cases) {
        const qvs::Request r = qvs::IdentityLevel2::createIdentityServiceRequest(c.first).createRequest(session);
        EXPECT_EQ(std::string("http://h/identity/") + c.second + "/" + c.first, r.getUrl()) << c.first;
    }
}

TEST_F(Level2, LoginRefreshesFetchesTheProfileAndStoresTheNewRefreshToken) {
    auto id = loggedIn();
    EXPECT_EQ(account, id->getAccountId());
    EXPECT_EQ("Nick", id->getUserProfile().getPersonalInfo("nickName"));
    const qvs::Tokens t = id->getTokens();
    EXPECT_EQ(account, accounts().accountOfAccessToken(t.getAccessToken()));
    // The stored token must be the one from the login's answer, which the next line confirms by
    // asking the service whose it is.
    EXPECT_EQ(t.getRefreshToken(), cloudValue(KEY));
    EXPECT_EQ(account, accounts().accountOfRefreshToken(cloudValue(KEY)));
    EXPECT_EQ("3, 7", t.getSegment());
    EXPECT_EQ(id->getCachedUserProfile(), cloudValue("CloudUserProfile_default"));
    // A restart starts with the cached profile.
    TestLevel2 again(makeDevice());
    // This second identity never logs in, so the account and nickname come from what the first one
    // stored.
    EXPECT_EQ(account, again.getAccountId());
    EXPECT_EQ("Nick", again.getUserProfile().getPersonalInfo("nickName"));
    expectNoSecretsIn(log.all(), {t.getAccessToken(), t.getRefreshToken()});
}

TEST_F(Level2, LoginWithoutOrWithARefusedRefreshTokenNeedsALogin) {
    TestLevel2 id(makeDevice());
    EXPECT_THROW(id.login(), qvs::WexelLoginRequiredException);
    // The flag decides what happens without a stored refresh token: false throws just as login()
    // does, while true yields a token that the service accepts.
    EXPECT_THROW(id.getAccessToken(false), qvs::WexelLoginRequiredException);
    const std::string deviceToken = id.getAccessToken(true);
    EXPECT_TRUE(server.identity().isValidAccessToken(deviceToken));

    // The service never issued this text as a token, so the login is refused, which must also
    // remove it from the store.
    setCloudValue(KEY, "revoked");
    EXPECT_THROW(id.login(), qvs::WexelLoginRequiredException);
    EXPECT_EQ("", cloudValue(KEY));
}

TEST_F(Level2, AvatarsAreDownloadedOnceAndCheckedBySize) {
    account = accounts().createAccount(util::JSON(util::JSON::Type::Object));
    const std::string png(12, 'p');
    accounts().addAvatar(account, "a64.png", png, 64);
    setCloudValue(KEY, accounts().issueRefreshToken(account));
    TestLevel2 id(makeDevice());
    id.login();
    EXPECT_EQ(png, fileText("avatarAssets/a64.png"));
    // The hash stored under the file's name is the one given in the profile, so it can later be
    // matched with the profile again.
    EXPECT_EQ(accounts().profile(account)["personal"]["imageAssets"][0].getString("hash"),
              cloudValue("avatarAsset#a64.png"));
    EXPECT_EQ("avatarAssets/a64.png", id.getUserProfile().getAvatarPaths().at(64));
    EXPECT_EQ(1u, server.count("/avatars/a64.png"));

    // The request count stays at 1, and the path must still be in the profile although nothing was
    // loaded this time.
    id.refreshUserProfile();  // a valid copy: no download
    EXPECT_EQ(1u, server.count("/avatars/a64.png"));
    EXPECT_EQ("avatarAssets/a64.png", id.getUserProfile().getAvatarPaths().at(64));

    // The image has 10 bytes but is announced with 12, and the difference makes the refresh throw.
    accounts().addAvatar(account, "short.png", std::string(10, 's'), 32, 12);
    try {
        id.refreshUserProfile();
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ("Incorrect filesize", e.what());
    }
    // Neither a hash nor a file may stay behind, or a later refresh could take the short image for
    // a valid copy.
    EXPECT_EQ("<absent>", cloudValue("avatarAsset#short.png"));
    EXPECT_FALSE(io::AppDataFileSystem::exists("avatarAssets/short.png"));
}

TEST_F(Level2, AvatarNamesThatLeaveTheFolderAreSkippedAndErrorsCarryTheStatus) {
    account = accounts().createAccount(util::JSON(util::JSON::Type::Object));
    // A ":" would be read as a drive by the path code; control characters have no place in a file name.
    for (const std::string tail : {"/avatars/", "/avatars/..", "/avatars/.", "no-slash", "/avatars/c:x.png",
                                   "/avatars/a\x01b.png", "/avatars/a\x7f.png", "/avatars/a\tb.png"})
        accounts().addImageAsset(account, tail[0] == '/' ? server.url() + tail : tail, "h", 1, 16);
    setCloudValue(KEY, accounts().issueRefreshToken(account));
    TestLevel2 id(makeDevice());
    id.login();
    for (const char* key : {"avatarAsset#", "avatarAsset#..", "avatarAsset#.", "avatarAsset#c:x.png",
                            "avatarAsset#a\x01b.png", "avatarAsset#a\x7f.png", "avatarAsset#a\tb.png"})
        EXPECT_EQ("<absent>", cloudValue(key)) << key;
    EXPECT_TRUE(id.getUserProfile().getAvatarPaths().empty());
    // No request went to an avatar path at all, so these names are turned down before the download
    // and not merely before the file is written.
    for (const auto& x : server.journal()) EXPECT_EQ(std::string::npos, x.path.find("/avatars")) << x.path;

    const std::string missing = server.url() + "/avatars/missing.png";
    accounts().addImageAsset(account, missing, "h", 1, 8);
    try {
        id.refreshUserProfile();
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_EQ(404, e.getCode());
        // The message names the address and quotes the server's answer, while the status travels
        // separately as the exception's code.
        EXPECT_EQ("Unable to load resource " + missing + " : {\"error\":\"no such endpoint\"}", e.what());
    }
    EXPECT_FALSE(io::AppDataFileSystem::exists("avatarAssets/missing.png"));
}

TEST_F(Level2, ProfileFetchFailuresLeaveTheCacheAlone) {
    auto id = loggedIn();
    const std::string cached = cloudValue("CloudUserProfile_default");
    const std::string token = id->getCurrentAccessToken();
    reply("/identity/3.0/profile/own", 500, "down");
    try {
        // Called directly with a token in hand, so the failure comes from the profile request and
        // not from a login.
        id->fetchUserProfile(token);
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ("Failed to fetch user profile", e.what());
        EXPECT_EQ(500, e.getCode());
    }
    // A 200 with cut-off JSON fails in the parser, so it surfaces as a ParseError and not as the
    // exception used for a bad status.
    reply("/identity/3.0/profile/own", 200, "{\"accountId\": ");
    EXPECT_THROW(id->fetchUserProfile(token), util::JSON::ParseError);
    // Checked after both failures: the stored profile and the one in memory must be as the login
    // left them.
    EXPECT_EQ(cached, cloudValue("CloudUserProfile_default"));
    EXPECT_EQ(account, id->getAccountId());
}

TEST_F(Level2, UpdateSendsThePersonalMapAndKeepsTheRegistryCopy) {
    auto id = loggedIn();
    const std::string cached = cloudValue("CloudUserProfile_default");
    qvs::UserProfile edited(account, "", {{"nickName", "New"}, {"email", "e@x"}}, {}, {}, {}, qvs::User());
    id->updateUserProfile(edited);
    EXPECT_EQ("New", id->getUserProfile().getPersonalInfo("nickName"));
    EXPECT_EQ("New", accounts().profile(account)["personal"].getString("nickName"));
    // The edited profile holds an email as well, but only the nickname reaches the account.
    EXPECT_FALSE(accounts().profile(account)["personal"].has("email"));
    // The stored copy keeps the old nickname although memory and service have the new one. Since
    // an identity starts from the stored copy, a restart before the next fetch would show "Nick"
    // again.
    EXPECT_EQ(cached, cloudValue("CloudUserProfile_default"));
}

TEST_F(Level2, LogoutLeavesEmptyTexts) {
    auto id = loggedIn();
    id->logout();
    EXPECT_EQ("", cloudValue(KEY));
    EXPECT_EQ("", cloudValue("CloudUserProfile_default"));
    // Logout clears the profile in memory along with the stored values, so the account id is gone
    // without a restart.
    EXPECT_EQ("", id->getAccountId());
    EXPECT_FALSE(id->isLoggedIn());
}

}  // namespace

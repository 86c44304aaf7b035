// Tokens and their expiry, the session form, the common identity's token state
// and its single re-login under contention.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <core/Exception.h>
#include <identity/IdentityBase.h>
#include <lang/Clock.h>

namespace {

using qvs::Tokens;

// Checks Tokens as plain values on a wall clock standing at NOW, then the token state that
// IdentityBase keeps, through a subclass with a scripted login. The value tests create a
// ManualWallClock first, because expiry is judged against wall time. In the identity tests a
// getter may call login, which stores its result through setTokens, and the number in the token
// text tells which login produced it. Those tokens carry expiry 0, meaning no time limit, so they
// stay valid until they are invalidated or logged out.
constexpr uint64_t NOW = 1767225600;  // the manual wall clock's start

// A token counts as expired from 600 seconds before its time: NOW + 600 is expired, NOW + 601 is
// not. An expiry of 0 means no limit, but an empty access token is expired whatever its time.
TEST(CloudTokens, ExpiryRule) {
    lang::clock::ManualWallClock wall;
    const struct {
        std::string access;
        uint64_t expiresAt;
        bool expired;
    } cases[] = {
        {"a", NOW + 600, true}, {"a", NOW + 601, false}, {"a", 0, false},
        {"", 0, true},          {"", NOW + 9999, true},  {"a", NOW - 5, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expired, Tokens(c.access, "r", c.expiresAt, "").isExpired()) << c.expiresAt;
    EXPECT_TRUE(Tokens().isExpired());
    // Neither this form nor the default one is given an access token, so both are expired.
    EXPECT_TRUE(Tokens("refresh", "seg").isExpired());
}

TEST(CloudTokens, SessionForm) {
    lang::clock::ManualWallClock wall;
    const Tokens t(util::JSON::parse(
        "{\"segments\":[3,7],\"userAuth\":{\"accessToken\":\"A\",\"refreshToken\":\"R\",\"expiresIn\":3600}}"));
    EXPECT_EQ("3, 7", t.getSegment());
    EXPECT_EQ("A", t.getAccessToken());
    EXPECT_EQ("R", t.getRefreshToken());
    // expiresIn is a lifetime, turned into a point in time by adding the clock: 3600 becomes NOW +
    // 3600.
    EXPECT_EQ(NOW + 3600, t.getExpiresAt());
    const Tokens empty(util::JSON::parse(
        "{\"segments\":[],\"userAuth\":{\"accessToken\":\"A\",\"refreshToken\":\"R\",\"expiresIn\":0}}"));
    EXPECT_EQ("", empty.getSegment());
    // A lifetime of 0 becomes NOW, not the 0 that means no limit, and so falls within the 600
    // second margin.
    EXPECT_TRUE(empty.isExpired()) << "no lower bound on the lifetime";

    EXPECT_THROW(Tokens(util::JSON::parse("{\"userAuth\":{}}")), util::JSON::KeyNotFound);
    // userAuth lacks its keys here too, so BadType shows that the segments are read first.
    EXPECT_THROW(Tokens(util::JSON::parse("{\"segments\":[\"3\"],\"userAuth\":{}}")), util::JSON::BadType);
    EXPECT_THROW(Tokens(util::JSON::parse("{\"segments\":[],\"userAuth\":{\"accessToken\":1}}")),
                 util::JSON::BadType);
    EXPECT_THROW(Tokens(util::JSON::parse("{\"segments\":[]}")), util::JSON::KeyNotFound);
}

// An identity whose login hands out numbered tokens, optionally failing or
// holding until released.
class ScriptedIdentity : public qvs::IdentityBase {
public:
    const qvs::IdentitySessionParameters& getServerUrl() const override { return parameters; }
    void login() override {
        // Counted before the wait, so a test can see that a thread is inside login while hold
        // keeps it there.
        const int n = ++logins;
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The refused call has already taken number 1, so the next login yields token2.
        if (failFirst && n == 1) throw qvs::Exception("login refused", 503);
        setTokens(Tokens("token" + std::to_string(n), "refresh", 0, ""));
    }
    qvs::IdentitySessionParameters parameters;
    std::atomic<int> logins{0};
    std::atomic<bool> hold{false};
    // Not atomic, so it must be set before the threads start.
    bool failFirst = false;
};

TEST(CloudIdentityBase, HeadersSegmentAndTokenState) {
    ScriptedIdentity id;
    EXPECT_EQ((std::vector<std::string>{"X-Access-Token: ", "Wexel-Sgs: "}), id.getHeaders());
    EXPECT_FALSE(id.isLoggedIn());
    EXPECT_EQ("{}", id.getVariablesJson());

    id.setTokens(Tokens("A", "R", 0, "3, 7"));
    id.setTokens(Tokens("B", "R2", 0, ""));
    EXPECT_EQ("3, 7", id.getSegment()) << "an answer without a segment keeps the previous one";
    id.setTokens(Tokens("C", "R3", 0, "9"));
    EXPECT_EQ("9", id.getSegment());
    EXPECT_EQ((std::vector<std::string>{"X-Access-Token: C", "Wexel-Sgs: 9"}), id.getHeaders());

    // Drops the access token but keeps the refresh token; the missing access token is what makes
    // the next getter log in.
    id.invalidateAccessToken();
    EXPECT_EQ("", id.getCurrentAccessToken());
    EXPECT_EQ("R3", id.getRefreshToken());
    EXPECT_EQ("token1", id.getAccessToken(true)) << "expired tokens log in again";
    id.clearRefreshToken();
    EXPECT_EQ("", id.getRefreshToken());
    id.logout();
    EXPECT_EQ("", id.getSegment());
    EXPECT_EQ("refresh", id.getRefreshToken(false)) << "logs in first when expired";
    // One login after the invalidation and one after the logout; the other calls found a usable
    // token or did not ask for a login.
    EXPECT_EQ(2, id.logins.load());
}

TEST(CloudIdentityBase, ConcurrentCallersShareOneLogin) {
    for (bool fail : {false, true}) {
        ScriptedIdentity id;
        id.failFirst = fail;
        id.hold = true;
        std::string first, second;
        std::string firstError;
        std::thread a([&] {
            // An exception leaving a thread function would end the process, so the refusal is
            // caught here and its text kept for the check.
            try {
                first = id.getAccessToken(true);
            } catch (const qvs::Exception& e) {
                firstError = e.what();
            }
        });
        while (id.logins.load() == 0) std::this_thread::yield();
        // Started once a is inside login. It needs no catch, because a login of its own would be
        // number 2, which does not throw.
        std::thread b([&] { second = id.getAccessToken(true); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets b reach the state lock
        id.hold = false;
        // Both joins come before the strings are read, since the threads write them without a
        // lock.
        a.join();
        b.join();
        if (!fail) {
            EXPECT_EQ(1, id.logins.load());
            EXPECT_EQ("token1", first);
            EXPECT_EQ("token1", second);
        } else {
            EXPECT_EQ(2, id.logins.load()) << "the waiting thread tries a login of its own";
            EXPECT_EQ("login refused", firstError);
            EXPECT_EQ("token2", second);
        }
    }
}

}  // namespace

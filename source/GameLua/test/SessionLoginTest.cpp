// The login the game's cloud objects share, against cloudsim: logins asked for
// from two threads while one runs send one session request and each hears its
// outcome on the main thread; objects waiting for it go on after it, after the
// configuration's fetch, or at once for a logged-in identity; a request of its
// waiting session sent without a token waits for it and never logs in by
// itself; a closed login calls nobody.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <GameLua/services/SessionLogin.h>
#include <core/IdentitySessionBase.h>
#include <core/NetworkTime.h>
#include <core/test/Await.h>
#include <identity/Identity.h>
#include <identity/test/CloudFixture.h>

namespace {

constexpr const char* SESSIONS = "/session/1/apps/app/sessions";
constexpr const char* TIME = "/session/1/apps/app/time";

class SessionLoginTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "1.0";
        p.clientSecret = cloudtest::SECRET;
        account = std::make_shared<qvs::Identity>(p);
        login = std::make_unique<services::SessionLogin>(account);
    }
    void TearDown() override {
        login.reset();
        account.reset();
        cloudtest::pumpUntil([] { return false; }, 50);  // the identity goes on the main thread
        CloudFixture::TearDown();
    }
    // Records each outcome with the thread it ran on.
    services::SessionLogin::Done record() {
        return [this](bool success, int code, const std::string&) {
            outcomes.push_back({success, code, std::this_thread::get_id() == main});
        };
    }
    struct Outcome {
        bool success;
        int code;
        bool onMainThread;
    };

    std::shared_ptr<qvs::Identity> account;
    std::unique_ptr<services::SessionLogin> login;
    std::vector<Outcome> outcomes;
    const std::thread::id main = std::this_thread::get_id();
};

TEST_F(SessionLoginTest, LoginsWhileOneRunsJoinItAndWaitersGoOnAfterIt) {
    std::vector<std::string> order;
    login->whenSettled([&] { order.push_back("settled, token " + std::string(account->isLoggedIn() ? "yes" : "no")); });
    std::thread fetch([&] { login->login(record()); });  // as the configuration's fetch thread
    fetch.join();
    EXPECT_TRUE(login->isRunning());
    login->login(record());  // as the account, in the same frame
    login->whenSettled([&] { order.push_back("second waiter"); });
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return outcomes.size() == 2; }, 10000));
    EXPECT_FALSE(login->isRunning());
    EXPECT_EQ(server.count(SESSIONS), 1u);
    for (const Outcome& o : outcomes) {
        EXPECT_TRUE(o.success);
        EXPECT_TRUE(o.onMainThread);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"settled, token yes", "second waiter"}));

    // Logged in: a waiter goes on at once; a new login asks the identity, which
    // has its token and sends nothing.
    bool now = false;
    login->whenSettled([&] { now = true; });
    EXPECT_TRUE(now);
    login->login(record());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return outcomes.size() == 3; }, 10000));
    EXPECT_TRUE(outcomes[2].success);
    EXPECT_EQ(server.count(SESSIONS), 1u);
}

TEST_F(SessionLoginTest, AFailedLoginIsEveryJoinersAndReleasesTheWaiters) {
    reply(SESSIONS, 412, "later");
    int released = 0;
    login->whenSettled([&] { ++released; });
    login->login(record());
    login->login(record());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return outcomes.size() == 2; }, 10000));
    EXPECT_EQ(released, 1);
    for (const Outcome& o : outcomes) {
        EXPECT_FALSE(o.success);
        EXPECT_EQ(o.code, 3);
    }
    EXPECT_EQ(server.count(SESSIONS), 1u);
    login->whenSettled([&] { ++released; });
    EXPECT_EQ(released, 2) << "settled by the failure: no waiting for a login nobody starts";
}

TEST_F(SessionLoginTest, WaitersWaitForTheFirstAttemptUntilTheFetchSettles) {
    int released = 0;
    login->whenSettled([&] { ++released; });
    cloudtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(released, 0) << "no login yet: the configuration's first one is awaited";
    login->settle();  // its fetch found no login possible
    EXPECT_EQ(released, 1);
    EXPECT_EQ(server.count(SESSIONS), 0u);
}

// A service's request sent before the login: its worker waits for the shared
// login and re-sends with its token; nothing else logs in.
TEST_F(SessionLoginTest, ARequestWithoutATokenWaitsForTheSharedLogin) {
    qvs::NetworkTime time(login->waitingSession());
    bool answered = false;
    unsigned long long seconds = 0;
    time.sync(
        [&](unsigned long long s) {
            seconds = s;
            answered = true;
        },
        [&](int, const std::string&) { answered = true; });
    ASSERT_TRUE(cloudtest::awaitTrue([&] { return server.count(TIME) == 1; }, 10000));
    cloudtest::pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(answered) << "waiting for a login";
    EXPECT_EQ(server.count(SESSIONS), 0u);

    login->login(record());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return answered && outcomes.size() == 1; }, 10000));
    EXPECT_GT(seconds, 0u);
    EXPECT_EQ(server.count(TIME), 2u) << "re-sent with the token";
    EXPECT_EQ(server.count(SESSIONS), 1u);
}

// After a failed login the request is answered as refused: the waiting
// session logs nothing in by itself.
TEST_F(SessionLoginTest, AfterAFailedLoginARequestWithoutATokenFails) {
    reply(SESSIONS, 412, "later");
    login->login(record());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return outcomes.size() == 1; }, 10000));
    qvs::NetworkTime time(login->waitingSession());
    int errorCode = 0;
    bool answered = false;
    time.sync([&](unsigned long long) { answered = true; },
              [&](int code, const std::string&) {
                  errorCode = code;
                  answered = true;
              });
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return answered; }, 10000));
    EXPECT_EQ(errorCode, -1);
    EXPECT_EQ(server.count(SESSIONS), 1u);
}

// The login's answer is held until the login is closed: the identity still
// logs in, and nobody hears of it.
TEST_F(SessionLoginTest, AClosedLoginCallsNobody) {
    server.hold(SESSIONS);
    int released = 0;
    login->whenSettled([&] { ++released; });
    login->login(record());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return server.count(SESSIONS) == 1; }, 10000));
    login->close();
    login->login(record());
    login->whenSettled([&] { ++released; });
    server.release(SESSIONS);
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return account->isLoggedIn(); }, 10000));
    cloudtest::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(released, 0);
    EXPECT_EQ(server.count(SESSIONS), 1u);
}

}  // namespace

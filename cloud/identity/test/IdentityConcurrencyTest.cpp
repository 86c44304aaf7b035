// The identity service under concurrent use: logins at once, token requests from
// several threads, a profile swapped under a reader, an identity dropped in
// flight, and the identity as the session of another cloud service.
#include <identity/test/IdentityFixture.h>

#include <core/Configuration.h>
#include <core/JsonBody.h>
#include <identity/HttpCloudClient.h>
#include <identity/IdentityLevel2.h>

#include <atomic>
#include <thread>

namespace {

// Puts identities under overlapping use and checks that callers still get one consistent result.
// Callbacks are noted on the main thread, so a test starts the work, pumps until the result it
// waits for has arrived, and compares only then. The number of session posts shows how many logins
// really ran, which the callbacks alone can't tell. Faults added to the server delay an answer or
// refuse a token at a chosen path.
class IdentityConcurrency : public cloudtest::IdentityFixture {};

TEST_F(IdentityConcurrency, TwoLoginsAtOnceBothSucceed) {
    auto identity = makeIdentity();
    login(*identity, qvs::Identity::LOGIN_DEVICE, "A ");
    login(*identity, qvs::Identity::LOGIN_DEVICE, "B ");
    ASSERT_TRUE(awaitCallbacks(2));
    EXPECT_EQ(2u, callbackCount());
    // Either login may finish first, so the entries are counted by label instead of compared by
    // position.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A success") + std::count(seen.begin(), seen.end(), "B success"),
              2);
    EXPECT_TRUE(identity->isLoggedIn());
    // Both one and two posts are accepted here, since the second login may or may not find the
    // token of the first.
    EXPECT_LE(sessionPosts(), 2u);
}

TEST_F(IdentityConcurrency, TokenRequestsFromFourThreadsMakeOneLogin) {
    auto identity = makeIdentity();
    qvs::IdentityBase* impl = identity->getImpl();
    std::vector<std::string> tokens(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed.
    // The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < 4; ++i) threads.emplace_back([&, i] { tokens[i] = impl->getAccessToken(true); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(1u, sessionPosts());
    for (const auto& t : tokens) EXPECT_EQ(identity->getCurrentAccessToken(), t);
    EXPECT_FALSE(tokens[0].empty());
}

TEST_F(IdentityConcurrency, TheProfileIsSwappedUnderAReader) {
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    auto* level2 = dynamic_cast<qvs::IdentityLevel2*>(identity->getImpl());
    ASSERT_NE(nullptr, level2);
    const std::string accountId = identity->getAccountId();
    // The swaps start once the reader has read once, so that they happen while it
    // reads however the threads are scheduled.
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!reading) std::this_thread::yield();
        // The flag is set after the last swap, which keeps the main thread reading through all
        // five.
        for (int i = 0; i < 5; ++i) level2->refreshUserProfile();
        done = true;
    });
    do {
        // This has to stay an EXPECT: an ASSERT would leave the function with the worker still
        // joinable, and destroying such a thread ends the program.
        EXPECT_EQ(accountId, identity->getUserProfile().getAccountId());
        reading = true;
    } while (!done);
    worker.join();
}

TEST_F(IdentityConcurrency, ADroppedIdentityCallsNobodyBack) {
    cloudsim::Fault f;
    f.path = "/session/1/apps/app/sessions";
    f.kind = cloudsim::Fault::DELAY;
    f.ms = 300;
    f.count = 1;
    server.addFault(f);
    auto identity = makeIdentity();
    login(*identity);
    // The identity is dropped only once the server has seen the post, so the drop falls inside the
    // 300 ms delay.
    cloudtest::awaitTrue([&] { return sessionPosts() == 1; });
    identity.reset();
    // The condition is never met, so this pumps for the full 800 ms, well past the delayed answer.
    cloudtest::pumpUntil([] { return false; }, 800);
    // The message is built only if the check fails, so front() isn't called on an empty vector.
    EXPECT_TRUE(seen.empty()) << seen.front();
}

TEST_F(IdentityConcurrency, AServiceSendsWithTheIdentityAndLogsInAgainOnRefusal) {
    auto identity = makeIdentity();
    qvs::Configuration configuration(identity);
    int answers = 0;
    std::string error;
    auto fetch = [&] {
        configuration.fetchConfiguration([&] { ++answers; }, [&](const std::string& e) { error = e; });
    };
    fetch();  // no token yet: the session login runs first
    // An error ends the wait too, so a failed fetch is reported at once and not after the time
    // limit.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return answers == 1 || !error.empty(); })) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ(1u, sessionPosts());
    const std::string before = identity->getCurrentAccessToken();

    cloudsim::Fault f;
    f.path = "/configuration/1.0/sessions/my";
    f.kind = cloudsim::Fault::EXPIRED_TOKEN;
    f.count = 1;
    server.addFault(f);
    fetch();
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return answers == 2 || !error.empty(); })) << error;
    EXPECT_EQ(2u, sessionPosts()) << "the 401 ran the session login again";
    EXPECT_NE(before, identity->getCurrentAccessToken());
}

TEST_F(IdentityConcurrency, TheBlockingClientLogsTheIdentityInFirstAndAgainOnRefusal) {
    auto identity = makeIdentity();
    qvs::ServiceRequest request("tracer", "1", "logs/sdk", true);
    request.setBody(qvs::JsonBody(util::JSON(util::JSON::Type::Array)));
    EXPECT_EQ(204, qvs::HttpCloudClient().post(*identity, request, false).statusCode);
    EXPECT_EQ(1u, sessionPosts()) << "no token yet: the session login ran first";

    cloudsim::Fault f;
    f.path = "/tracer/1/apps/app/logs/sdk";
    f.kind = cloudsim::Fault::EXPIRED_TOKEN;
    f.count = 1;
    server.addFault(f);
    EXPECT_EQ(204, qvs::HttpCloudClient().post(*identity, request, false).statusCode);
    EXPECT_EQ(2u, sessionPosts()) << "the 401 ran the session login again";
    // One request from the first post, then the refused one and its re-send: 1 + 2 = 3.
    EXPECT_EQ(3u, server.count("/tracer/1/apps/app/logs/sdk"));
}

}  // namespace

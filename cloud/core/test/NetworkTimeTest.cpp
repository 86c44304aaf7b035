// The network time against cloudsim: the signature check, refused answers,
// transport failures, the padded key and empty callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <cloudsim/SessionServices.h>
#include <core/NetworkTime.h>
#include <core/detail/NetworkTimeImpl.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/EventProcessor.h>

namespace {

using cloudtest::pumpUntil;

using cloudsim::SessionServices;

const char* const PATH = "/session/1/apps/app/time";
const unsigned long long T = 4102444800ULL;

struct Result {
    int calls = 0;
    bool timed = false;
    unsigned long long time = 0;
    int code = 0;
    std::string message;
    qvs::NetworkTime::OnTime onTime() {
        return [this](unsigned long long t) {
            ++calls;
            timed = true;
            time = t;
        };
    }
    qvs::NetworkTime::OnError onError() {
        return [this](int c, const std::string& m) {
            ++calls;
            code = c;
            message = m;
        };
    }
};

class NetworkTimeService : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        session.reset(identity.release());
        session->login();
        server.sessions().setTime(T);
    }
    std::string answer(unsigned long long t, const std::string& signature) {
        return "{\"time\": " + std::to_string(t) + ", \"signature\": \"" + signature + "\"}";
    }
    std::shared_ptr<qvs::WexelDeviceIdentity> session;
};

TEST_F(NetworkTimeService, Answers) {
    const std::string good = SessionServices::timeSignature(cloudtest::SECRET, T);
    // A time whose signature uses the URL-safe letters, to try the standard alphabet on.
    unsigned long long u = T;
    std::string safe;
    for (;; ++u) {
        safe = SessionServices::timeSignature(cloudtest::SECRET, u);
        if (safe.find_first_of("-_") != std::string::npos) break;
    }
    std::string standard = safe;
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;

    const struct {
        const char* name;
        int status;        // 0: the server's own answer; -2: a reset connection
        std::string body;
        int code;          // 0: onTime with T
        const char* message;
    } cases[] = {
        {"good signature", 0, "", 0, ""},
        {"trailing padding", 200, answer(T, good + "="), 400, "Signature didn't match"},
        {"standard alphabet", 200, answer(u, standard), 400, "Signature didn't match"},
        {"wrong key", 200, answer(T, SessionServices::timeSignature("another secret", T)), 400,
         "Signature didn't match"},
        {"404", 404, "{\"error\": \"nope\"}", 500, "Failed to get network time: {\"error\": \"nope\"}"},
        {"not JSON", 200, "time=5", 500, nullptr},
        {"time missing", 200, "{\"signature\": \"" + good + "\"}", 500, nullptr},
        {"time a string", 200, "{\"time\": \"4102444800\", \"signature\": \"" + good + "\"}", 500, nullptr},
        {"transport failure", -2, "", -1, nullptr},
    };
    qvs::NetworkTime nt(session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status > 0) reply(PATH, c.status, c.body);
        if (c.status == -2) fault(PATH, cloudsim::Fault::RESET);
        Result r;
        nt.sync(r.onTime(), r.onError());
        ASSERT_TRUE(pumpUntil([&] { return r.calls > 0; }));
        EXPECT_EQ(r.calls, 1);
        if (c.code == 0) {
            EXPECT_TRUE(r.timed);
            EXPECT_EQ(r.time, T);
        } else {
            EXPECT_FALSE(r.timed);
            EXPECT_EQ(r.code, c.code);
            if (c.message)
                EXPECT_EQ(r.message, c.message);
            else
                EXPECT_FALSE(r.message.empty());
        }
    }
}

// A callback that counts into calls and holds token: the service has let go of a
// request's callbacks, so its answer is handled, once only the test holds token.
qvs::NetworkTime::OnTime countingOnTime(const std::shared_ptr<int>& token, int& calls) {
    return [token, &calls](unsigned long long) { ++calls; };
}
qvs::NetworkTime::OnError countingOnError(const std::shared_ptr<int>& token, int& calls) {
    return [token, &calls](int, const std::string&) { ++calls; };
}

TEST_F(NetworkTimeService, EmptyCallbacksSilenceTheirRoad) {
    // One request in flight at a time, each waited for until its answer is handled:
    // transfers run side by side, so answers may arrive in any order, and the server
    // picks a canned answer only after its journal counts the request.
    const struct {
        const char* name;
        int status;  // 0: the server's verified answer
    } roads[] = {{"verified, no onTime", 0}, {"refused, no onError", 404}};
    qvs::NetworkTime nt(session);
    int calls = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        if (road.status) reply(PATH, road.status, "{}");
        const auto token = std::make_shared<int>(0);
        if (road.status)
            nt.sync(countingOnTime(token, calls), nullptr);
        else
            nt.sync(nullptr, countingOnError(token, calls));
        ASSERT_TRUE(pumpUntil([&] { return token.use_count() == 1; }));
        lang::event::processEvents(0.0f);  // anything posted before the callbacks were let go
        EXPECT_EQ(calls, 0);
    }
    EXPECT_EQ(server.count(PATH), 2u);
    // The canned answer went to the silenced request: the next one is verified.
    Result last;
    nt.sync(last.onTime(), last.onError());
    ASSERT_TRUE(pumpUntil([&] { return last.calls > 0; }));
    EXPECT_TRUE(last.timed);
    EXPECT_EQ(last.time, T);
}

TEST(NetworkTimeKey, PaddedToThirtyTwoAndCheckedAgainstAnIndependentSigner) {
    const std::string secret20 = "abcdefghij0123456789";
    EXPECT_EQ(qvs::detail::networkTimeSigningKey(secret20), secret20 + "############");
    const std::string long40(40, 'k');
    EXPECT_EQ(qvs::detail::networkTimeSigningKey(long40), long40);
    const std::string sig = SessionServices::timeSignature(secret20, 17);
    auto r = qvs::detail::checkNetworkTimeAnswer(200, "{\"time\": 17, \"signature\": \"" + sig + "\"}",
                                                  qvs::detail::networkTimeSigningKey(secret20));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.time, 17u);
    // The unpadded secret is not the key.
    r = qvs::detail::checkNetworkTimeAnswer(200, "{\"time\": 17, \"signature\": \"" + sig + "\"}", secret20);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 400);
}

}  // namespace

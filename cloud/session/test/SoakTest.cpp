// A bounded soak of the asynchronous cloud client: eight services on two
// sessions (a device identity that logs in again, and a session that refreshes)
// send 1,600 requests to cloudsim while it answers some of them with expired
// tokens, 5xx bursts, resets, cut and malformed bodies and stalls past a short
// idle limit. Every request must end in exactly one callback, no success may be
// one the server did not give, no callback may run after its service is gone,
// and every analytics event the callbacks raise is in the analytics queue.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include <analytics/SessionManager.h>
#include <cloudsim/SessionRefreshService.h>
#include <cloudsim/SessionServices.h>
#include <core/NetworkTime.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/Analytics.h>
#include <net/TransportSettings.h>
#include <push/PushNotifications.h>
#include <session/Session.h>

namespace {

const char* const TIME = "/session/1/apps/app/time";
const char* const REGISTER = "/push2/1/apps/app/devices/register";
const char* const REFRESH = "/session/1/apps/app/sessions/refresh";
const unsigned long long SERVER_TIME = 1767225600ull;
const int SERVICES = 8;
const int REQUESTS = 200;

struct Outcome {
    std::atomic<int> calls{0};
    std::atomic<bool> ok{false};
};

class Soak : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        net::setDefaultIdleTimeoutMillis(300);
        server.sessions().setTime(SERVER_TIME);
        server.refresh().addRefreshToken("soak-refresh");
        device.reset(identity.release());
        device->login();
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "1.0";
        p.clientSecret = cloudtest::SECRET;
        session = qvs::Session::create(p, "soak-refresh");
    }
    void addFault(const char* path, cloudsim::Fault::Kind kind, int count, int status = 500) {
        cloudsim::Fault f;
        f.path = path;
        f.kind = kind;
        f.count = count;
        f.status = status;
        f.body = "{\"error\":\"scripted\"}";
        f.bytes = 5;
        server.addFault(f);
    }
    std::shared_ptr<qvs::IdentitySessionBase> sessionFor(int service) {
        return service % 2 ? std::shared_ptr<qvs::IdentitySessionBase>(device)
                           : std::shared_ptr<qvs::IdentitySessionBase>(session);
    }

    std::shared_ptr<qvs::WexelDeviceIdentity> device;
    std::shared_ptr<qvs::Session> session;
};

TEST_F(Soak, EveryRequestEndsInExactlyOneCallbackUnderFaults) {
    for (const char* path : {TIME, REGISTER}) {
        addFault(path, cloudsim::Fault::EXPIRED_TOKEN, 30);
        addFault(path, cloudsim::Fault::REPLY, 40, 503);
        addFault(path, cloudsim::Fault::RESET, 20);
        addFault(path, cloudsim::Fault::CLOSE_AFTER, 10);
        addFault(path, cloudsim::Fault::STALL, 5);
    }
    addFault(TIME, cloudsim::Fault::MALFORMED, 20);
    addFault(REFRESH, cloudsim::Fault::REPLY, 3, 500);

    qvs::analytics::SessionManager analytics(device);
    analytics.start();
    const size_t queuedBefore = analytics.queue().size();

    std::vector<Outcome> outcomes(SERVICES * REQUESTS);
    std::atomic<int> wrongTimes{0};
    std::vector<std::unique_ptr<qvs::NetworkTime>> clocks;
    std::vector<std::unique_ptr<qvs::PushNotifications>> pushes;
    for (int s = 0; s < SERVICES; ++s) {
        const bool time = s < SERVICES / 2;
        if (time)
            clocks.emplace_back(new qvs::NetworkTime(sessionFor(s)));
        else
            pushes.emplace_back(new qvs::PushNotifications(sessionFor(s), "token-" + std::to_string(s)));
        for (int r = 0; r < REQUESTS; ++r) {
            Outcome& o = outcomes[s * REQUESTS + r];
            if (time) {
                clocks.back()->sync(
                    [&o, &wrongTimes, r](unsigned long long t) {
                        if (t != SERVER_TIME) ++wrongTimes;
                        o.ok = true;
                        ++o.calls;
                        lang::analytics::analyticsEvent("soak_time", {{"request", std::to_string(r)}});
                    },
                    [&o, r](int, const std::string&) {
                        ++o.calls;
                        lang::analytics::analyticsEvent("soak_time_failed", {{"request", std::to_string(r)}});
                    });
            } else {
                pushes.back()->registerDevice(
                    [&o] {
                        o.ok = true;
                        ++o.calls;
                    },
                    [&o](int, const std::string&) { ++o.calls; });
            }
        }
    }
    auto allAnswered = [&] {
        for (const Outcome& o : outcomes)
            if (o.calls == 0) return false;
        return true;
    };
    ASSERT_TRUE(cloudtest::pumpUntil(allAnswered, 20000));
    cloudtest::pumpUntil([] { return false; }, 300);  // a late second callback would show now

    int pushSuccesses = 0, failures = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].calls, 1) << "request " << i;
        if (!outcomes[i].ok) ++failures;
        if (outcomes[i].ok && i >= static_cast<size_t>(SERVICES / 2 * REQUESTS)) ++pushSuccesses;
    }
    EXPECT_EQ(wrongTimes, 0);
    // One event per time answer (800, within the queue's bound of 1,000).
    EXPECT_EQ(analytics.queue().size() - queuedBefore, static_cast<size_t>(SERVICES / 2 * REQUESTS));
    // A reported registration is one the server recorded (a cut answer may be
    // recorded and still fail on the client, never the other way round).
    EXPECT_LE(static_cast<size_t>(pushSuccesses), server.sessions().pushDevices().size());
    EXPECT_GT(failures, 0);  // the faults were met
    EXPECT_LT(failures, static_cast<int>(outcomes.size()));

    // Services destroyed with requests in flight call nothing afterwards.
    std::atomic<int> late{0};
    {
        qvs::PushNotifications push(session, "late");
        qvs::NetworkTime clock(device);
        for (int r = 0; r < 50; ++r) {
            push.registerDevice([&] { ++late; }, [&](int, const std::string&) { ++late; });
            clock.sync([&](unsigned long long) { ++late; }, [&](int, const std::string&) { ++late; });
        }
    }
    cloudtest::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(late, 0);
}

}  // namespace

// Push registration against cloudsim: the body, the status rule, empty
// callbacks, the unregister request and a null identity.
#include <gtest/gtest.h>

#include <string>

#include <cloudsim/SessionServices.h>
#include <core/Exception.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/EventProcessor.h>
#include <push/PushNotifications.h>

namespace {

using cloudtest::pumpUntil;

const char* const REGISTER = "/push2/1/apps/app/devices/register";
const char* const UNREGISTER = "/push2/1/apps/app/devices/unregister";

// Collects the outcome of one request. Both callbacks capture this, so a Result must stay in
// place, neither copied nor moved, until they have run; calls counts the two together to reveal a
// double report.
struct Result {
    int calls = 0;
    bool ok = false;
    int code = 0;
    std::string message;
    qvs::PushNotifications::OnSuccess onSuccess() {
        return [this] {
            ++calls;
            ok = true;
        };
    }
    qvs::PushNotifications::OnError onError() {
        return [this](int c, const std::string& m) {
            ++calls;
            code = c;
            message = m;
        };
    }
};

class Push : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // The fixture's identity is handed over to a shared pointer, the form PushNotifications
        // takes.
        session.reset(identity.release());
        session->login();
    }
    // Finds the newest exchange for a path by searching backwards, or returns null. The journal is
    // copied into a member so that the returned pointer outlives the call; it holds until the next
    // call replaces the copy.
    const cloudsim::Exchange* last(const std::string& path) {
        journal = server.journal();
        for (auto it = journal.rbegin(); it != journal.rend(); ++it)
            if (it->path == path) return &*it;
        return nullptr;
    }
    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    std::vector<cloudsim::Exchange> journal;
};

TEST_F(Push, RegisterSendsExactlyTokenAndType) {
    // The first token holds a space, a quote and a non-ASCII letter, which must come through the
    // JSON unchanged. The empty one shows that a token is sent as it is, without a check.
    for (const std::string token : {"a1b2 c3+/=\"é", ""}) {
        SCOPED_TRACE(token);
        qvs::PushNotifications push(session, token);
        Result r;
        push.registerDevice(r.onSuccess(), r.onError());
        ASSERT_TRUE(pumpUntil([&] { return r.calls > 0; }));
        EXPECT_TRUE(r.ok) << r.code << " " << r.message;
        const cloudsim::Exchange* x = last(REGISTER);
        ASSERT_NE(x, nullptr);
        const util::JSON body = util::JSON::parse(x->body);
        // Exactly two fields, so an additional one fails the test even if token and type are
        // right.
        ASSERT_EQ(body.size(), 2u);
        EXPECT_EQ(body.getString("messageToken"), token);
        EXPECT_EQ(body.getString("type"), "APNS");
        EXPECT_EQ(x->header("X-Access-Token"), session->getCurrentAccessToken());
    }
}

TEST_F(Push, StatusOtherThan200AndTransportFailuresAreErrors) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        int code;
        const char* message;  // nullptr: any non-empty text
    } cases[] = {
        {"204", [&] { reply(REGISTER, 204, ""); }, 204, ""},
        {"500 with a body", [&] { reply(REGISTER, 500, "{\"e\":1}"); }, 500, "{\"e\":1}"},
        {"reset", [&] { fault(REGISTER, cloudsim::Fault::RESET); }, 0, nullptr},
    };
    // One service serves all the cases, which also shows that an error does not stop it from
    // sending the next request.
    qvs::PushNotifications push(session, "tok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepares the server's answer right before the request it is meant for.
        c.arrange();
        Result r;
        push.registerDevice(r.onSuccess(), r.onError());
        ASSERT_TRUE(pumpUntil([&] { return r.calls > 0; }));
        // Pumps a little longer so that a second callback for the same request would be counted.
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
        EXPECT_EQ(r.calls, 1);
        EXPECT_FALSE(r.ok);
        if (c.message) {
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.message, c.message);
        } else {
            // For the reset the code in the table is not compared; the error only has to differ
            // from 200 and carry some text.
            EXPECT_NE(r.code, 200);
            EXPECT_FALSE(r.message.empty());
        }
    }
}

TEST_F(Push, EmptyCallbackSendsNothing) {
    qvs::PushNotifications push(session, "tok");
    Result r;
    push.registerDevice(r.onSuccess(), nullptr);
    push.registerDevice(nullptr, r.onError());
    push.unregisterDevice(r.onSuccess(), nullptr);
    // A later request that arrives proves the earlier ones were not sent.
    Result probe;
    push.unregisterDevice(probe.onSuccess(), probe.onError());
    ASSERT_TRUE(pumpUntil([&] { return probe.calls > 0; }));
    EXPECT_EQ(server.count(REGISTER), 0u);
    // One, not two: the probe arrived, and the earlier unregister with an empty error callback did
    // not.
    EXPECT_EQ(server.count(UNREGISTER), 1u);
    EXPECT_EQ(r.calls, 0);
}

TEST_F(Push, UnregisterHasNoBodyAndTheIdentityHeaders) {
    qvs::PushNotifications push(session, "tok");
    Result r;
    push.unregisterDevice(r.onSuccess(), r.onError());
    ASSERT_TRUE(pumpUntil([&] { return r.calls > 0; }));
    EXPECT_TRUE(r.ok);
    const cloudsim::Exchange* x = last(UNREGISTER);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->body, "");
    EXPECT_EQ(x->header("X-Access-Token"), session->getCurrentAccessToken());
    EXPECT_EQ(x->header("Wexel-Sgs"), "3, 7");
    // The simulator's own count is checked as well, so the request was handled as an
    // unregistration and not merely received.
    EXPECT_EQ(server.sessions().unregisterCount(), 1u);
}

TEST_F(Push, NullIdentityIsRefused) {
    try {
        qvs::PushNotifications push(nullptr, "tok");
        // Reached only if the constructor did not throw.
        ADD_FAILURE() << "constructed";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ(e.what(), "PushNotifications: Identity is null.");
        // The constructor gives the exception a message alone, and its code is then -1.
        EXPECT_EQ(e.getCode(), -1);
    }
}

}  // namespace

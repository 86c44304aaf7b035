// Test fixture for qvs::Identity: the account fixture plus a recorder of the
// identity's events and login callbacks, in the order the main thread sees them.
#pragma once

#include <identity/test/AccountFixture.h>

#include <core/test/Await.h>
#include <identity/Identity.h>
#include <lang/EventProcessor.h>

#include <thread>

namespace cloudtest {

class IdentityFixture : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        auto& events = lang::event::EventProcessor::getDefault();
        links.push_back(events.doListen(qvs::Identity::EVENT_LOGIN_SUCCEEDED, [this] { note("succeeded"); }));
        links.push_back(events.doListen(qvs::Identity::EVENT_LOGIN_FAILED,
                                        [this](int code) { note("failed " + std::to_string(code)); }));
        links.push_back(events.doListen(qvs::Identity::EVENT_LOGGED_OUT, [this] { note("logged out"); }));
    }
    void TearDown() override {
        // Identities dropped by a test are disposed later, on the main thread's
        // pumps and a disposal thread; they must be gone before the logs are.
        EXPECT_TRUE(pumpUntil([] { return !disposalRunning(); }, 20000));
        pumpUntil([] { return false; }, 20);
        links.clear();
        AccountFixture::TearDown();
    }
    std::shared_ptr<qvs::Identity> makeIdentity() { return std::make_shared<qvs::Identity>(parameters()); }

    // Starts a login whose callbacks note "success" or "failure <code> <message>".
    void login(qvs::Identity& identity, qvs::Identity::LoginMethod method = qvs::Identity::LOGIN_DEVICE,
               const std::string& label = "") {
        identity.login(
            method, [this, label] { note(label + "success"); },
            [this, label](int code, const std::string& message) {
                note(label + "failure " + std::to_string(code) + " " + message);
            });
    }
    // Pumps until count callbacks (not events) arrived, then a little more so
    // that anything sent twice shows.
    bool awaitCallbacks(size_t count, int settleMs = 100) {
        const bool done = pumpUntil([&] { return callbackCount() >= count; }, 10000);
        pumpUntil([] { return false; }, settleMs);
        return done;
    }
    // Pumps until seen holds entries (events and callbacks together: an event
    // the worker raises after the callback's post arrives after it), then a
    // little more so that anything sent twice shows.
    bool awaitSeen(size_t entries, int settleMs = 100) {
        const bool done = pumpUntil([&] { return seen.size() >= entries; });
        pumpUntil([] { return false; }, settleMs);
        return done;
    }
    size_t callbackCount() {
        size_t n = 0;
        for (const auto& s : seen)
            if (s.find("success") != std::string::npos || s.find("failure") != std::string::npos) ++n;
        return n;
    }
    void note(const std::string& what) {
        EXPECT_EQ(mainThread, std::this_thread::get_id()) << what;
        seen.push_back(what);
    }
    size_t sessionPosts() { return server.count("/session/1/apps/app/sessions"); }

    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> seen;  // main thread only
    std::vector<lang::Ptr<lang::event::Link>> links;
};

}  // namespace cloudtest

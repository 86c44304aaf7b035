// The terms dialog against cloudsim: the consent's own texts, accept and the
// terms button, a failed save, the missing consent, show before initialize, a
// destroyed dialog's queued callbacks, and the per-request services' end.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <privacy/TosDialog.h>
#include <privacy/test/PrivacyFixture.h>

namespace {

using privacytest::CONSENTS;
using qvs::TosDialog;

// Threads of this process whose OS name is name.
int threadsNamed(const std::string& name) {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    // Returns -1 rather than 0 when the folder cannot be opened, so a test waiting for zero
    // threads fails instead of passing unseen.
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        // Skips "." and ".."; the other entries are thread ids.
        if (e->d_name[0] == '.') continue;
        // A thread may end between readdir and this open. The read then fails, line stays empty
        // and the thread is not counted, which is right for one that is gone.
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        n += line == name;
    }
    closedir(d);
    return n;
}

class TosDialogs : public privacytest::PrivacyFixture {
protected:
    // What the two callbacks of one initialize reported. A state or code still at -1 means that
    // callback has not run, so comparing it with an expected value also proves which of the two
    // was called.
    struct Init {
        int calls = 0;
        int state = -1;
        int code = -1;
        std::string message;
    };
    // Starts a request without waiting. The callbacks keep a reference to r, so r has to outlive
    // them.
    void start(TosDialog& dialog, Init& r) {
        dialog.initialize(
            [&r](TosDialog::TosState s) {
                ++r.calls;
                r.state = s;
            },
            [&r](TosDialog::ErrorCode c, const std::string& m) {
                ++r.calls;
                r.code = c;
                r.message = m;
            });
    }
    // Runs one initialize to its end and returns the outcome. It waits for the first callback,
    // then pumps on so that a wrong second one would show up in calls before the check for exactly
    // one.
    Init initialize(TosDialog& dialog) {
        Init r;
        start(dialog, r);
        EXPECT_TRUE(pumpUntil([&] { return r.calls > 0; }));
        settle();
        EXPECT_EQ(r.calls, 1);
        return r;
    }
};

TEST_F(TosDialogs, ShowsTheConsentsTextsAndAcceptRecordsYes) {
    setTos("NOT_ANSWERED", "https://terms.example/tos?x=1");
    TosDialog dialog(session, "pt_BR");
    EXPECT_EQ(dialog.getState(), TosDialog::NOT_INITIALIZED);
    EXPECT_EQ(initialize(dialog).state, TosDialog::NOT_ACCEPTED);
    std::vector<int> closed;
    dialog.show([&closed](TosDialog::TosState s) { closed.push_back(s); });
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().at(0).title, "Terms of Service");
    EXPECT_EQ(alerts().at(0).message, "Please accept our terms to go on playing.");
    EXPECT_EQ(alerts().at(0).buttons, (std::vector<std::string>{"Accept", "Read the terms"}));
    EXPECT_EQ(analytics.gdpr().back(),
              (std::map<std::string, std::string>{{"gdpr_event", "tos_dialog_shown"}, {"locale", "pt_BR"}}));

    alerts().press(0, 0);
    // Read before any pumping: the press itself changes the state, while the callback and the
    // server's answer come later.
    EXPECT_EQ(dialog.getState(), TosDialog::ACCEPTED);  // locally at once
    ASSERT_TRUE(pumpUntil([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector<int>{TosDialog::ACCEPTED});
    // Checked only after the close callback has run, so this also expects the save to have reached
    // the server by then.
    EXPECT_EQ(serverTosAnswer(), "YES");
    EXPECT_EQ(analytics.count("tos_dialog_accepted"), 1);
    EXPECT_TRUE(launched.opened.empty());
    // Known now: no second request.
    const size_t requests = server.count(CONSENTS);
    // The same dialog is initialized again; its callback must still come, with the state kept from
    // the accept.
    EXPECT_EQ(initialize(dialog).state, TosDialog::ACCEPTED);
    EXPECT_EQ(server.count(CONSENTS), requests);
}

TEST_F(TosDialogs, TermsButtonOpensTheUrlAndClosesUnaccepted) {
    setTos("NO", "https://terms.example/tos?x=1");
    TosDialog dialog(session, "");
    EXPECT_EQ(initialize(dialog).state, TosDialog::NOT_ACCEPTED);
    std::vector<int> closed;
    dialog.show([&closed](TosDialog::TosState s) { closed.push_back(s); });
    alerts().press(0, 1);
    EXPECT_TRUE(closed.empty());  // posted
    ASSERT_TRUE(pumpUntil([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector<int>{TosDialog::NOT_ACCEPTED});
    EXPECT_EQ(launched.opened, std::vector<std::string>{"https://terms.example/tos?x=1"});
    // The whole map is compared, so this event must carry no other parameter, unlike the shown
    // event with its locale.
    EXPECT_EQ(analytics.gdpr().back(), (std::map<std::string, std::string>{{"gdpr_event", "tos_dialog_url_opened"}}));
    EXPECT_EQ(serverTosAnswer(), "NO");
}

TEST_F(TosDialogs, AcceptStandsWhenSavingFails) {
    setTos("OBSOLETE");
    TosDialog dialog(session, "");
    initialize(dialog);
    std::vector<int> closed;
    dialog.show([&closed](TosDialog::TosState s) { closed.push_back(s); });
    // Set up only after initialize, which asks the same path and would otherwise receive this 500
    // itself.
    reply(CONSENTS, 500, "down");
    alerts().press(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !closed.empty(); }));
    EXPECT_EQ(closed, std::vector<int>{TosDialog::ACCEPTED});
    EXPECT_EQ(dialog.getState(), TosDialog::ACCEPTED);
    // The two sides now differ: the dialog holds ACCEPTED while the server keeps the old answer.
    EXPECT_EQ(serverTosAnswer(), "OBSOLETE");
    bool logged = false;
    for (const auto& r : engineLog.records())
        logged = logged || (r.tag == "TosDialog" && r.level == lang::log::ERROR &&
                            r.message == "Failed to update answer: down");
    EXPECT_TRUE(logged);
}

TEST_F(TosDialogs, InitializeFailures) {
    TosDialog dialog(session, "");
    util::JSON list(util::JSON::Type::Array);
    util::JSON upper = cloudsim::PrivacyService::tosConsent("YES", "");
    // The list is not empty and its answer is YES, but the id differs in case. The dialog must
    // treat the consent as missing, so ids are matched exactly.
    upper["consentId"] = std::string("TOS");
    list.asArray().push_back(upper);
    server.privacy().setConsents("app", list);
    Init missing = initialize(dialog);
    EXPECT_EQ(missing.code, TosDialog::FAILED);
    EXPECT_EQ(missing.message, "Missing tos consent!");
    fault(CONSENTS, cloudsim::Fault::RESET);
    // A broken connection gives REQUEST_FAILED, whereas the 400 below was answered by the server
    // and gives FAILED with the body as its message.
    EXPECT_EQ(initialize(dialog).code, TosDialog::REQUEST_FAILED);
    reply(CONSENTS, 400, "bad");
    Init bad = initialize(dialog);
    EXPECT_EQ(bad.code, TosDialog::FAILED);
    EXPECT_EQ(bad.message, "bad");
    // None of the three failures moved the state, and the same dialog could try again after each.
    EXPECT_EQ(dialog.getState(), TosDialog::NOT_INITIALIZED);

    // show before a successful initialize: logged, closed with 0, nothing shown.
    std::vector<int> closed;
    dialog.show([&closed](TosDialog::TosState s) { closed.push_back(s); });
    // Still empty because the callback is posted, not called from within show; settle then
    // delivers it.
    EXPECT_TRUE(closed.empty());
    settle();
    EXPECT_EQ(closed, std::vector<int>{TosDialog::NOT_INITIALIZED});
    EXPECT_TRUE(alerts().empty());
}

TEST_F(TosDialogs, TwoRequestsInFlightAreHandledEachOnItsOwn) {
    setTos("YES");
    TosDialog dialog(session, "");
    Init a, b;
    start(dialog, a);
    // Sent before anything is pumped, so the first request has not been handled yet and the state
    // is still unknown to the second.
    start(dialog, b);
    ASSERT_TRUE(pumpUntil([&] { return a.calls + b.calls == 2; }));
    settle();
    // Two requests on the server show that the second call neither joined the first nor was
    // dropped.
    EXPECT_EQ(server.count(CONSENTS), 2u);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.state, TosDialog::ACCEPTED);
    EXPECT_EQ(b.state, TosDialog::ACCEPTED);
    // Every per-request service has been deleted (through "RUN") with its worker.
    EXPECT_TRUE(pumpUntil([] { return threadsNamed("Consents") == 0; }));
}

TEST_F(TosDialogs, ADestroyedDialogsQueuedCallbacksNeverRun) {
    setTos("NOT_ANSWERED");
    // Held by pointer so that the test can destroy the dialog while its callbacks are still
    // queued.
    auto dialog = std::make_unique<TosDialog>(session, "");
    initialize(*dialog);
    int calls = 0;
    // From here to the reset the test pumps no events, so callbacks posted by initialize and by
    // the button are still waiting when the dialog goes.
    dialog->initialize([&calls](TosDialog::TosState) { ++calls; },
                       [&calls](TosDialog::ErrorCode, const std::string&) { ++calls; });
    dialog->show([&calls](TosDialog::TosState) { ++calls; });
    alerts().press(0, 1);  // the terms button posts onClosed
    dialog.reset();
    settle();
    EXPECT_EQ(calls, 0);
    // The address is opened during the press itself, so destroying the dialog afterwards does not
    // undo it.
    EXPECT_EQ(launched.opened.size(), 1u);
}

}  // namespace

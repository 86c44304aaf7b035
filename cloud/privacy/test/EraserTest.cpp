// The eraser service against cloudsim: the erasure answer, 404 as no erasure, the
// cancel request and its statuses, the analytics event, and a service destroyed
// with a call in flight.
#include <gtest/gtest.h>

#include <string>

#include <privacy/Eraser.h>
#include <privacy/test/PrivacyFixture.h>

namespace {

using privacytest::CANCEL;
using privacytest::ERASURE;
using qvs::Eraser;

// Collects what one service call reports. The callbacks capture this, so an Outcome has to stay in
// place and outlive every call it was handed to. Success and error both raise calls, so a call
// that reports twice, or both ways, shows up as 2.
struct Outcome {
    int calls = 0;
    bool ok = false;
    Eraser::Erasure erasure;
    int code = -1;
    std::string message;
    Eraser::OnErasure onErasure() {
        return [this](const Eraser::Erasure& e) {
            ++calls;
            ok = true;
            erasure = e;
        };
    }
    std::function<void()> onDone() {
        return [this] {
            ++calls;
            ok = true;
        };
    }
    Eraser::OnError onError() {
        // Leaves ok alone: it is false only because no success came before, so a success followed
        // by an error is caught by calls, not by ok.
        return [this](Eraser::ErrorCode c, const std::string& m) {
            ++calls;
            code = c;
            message = m;
        };
    }
};

class EraserService : public privacytest::PrivacyFixture {
protected:
    // Runs one call to its end. The callbacks point at the local o, so nothing may arrive after
    // the return. The checks are EXPECT because gtest's ASSERT macros need a function returning
    // void.
    Outcome run(const std::function<void(Outcome&)>& call) {
        Outcome o;
        call(o);
        EXPECT_TRUE(pumpUntil([&] { return o.calls > 0; }));
        // Gives a second callback time to arrive; without this wait the count below could not
        // catch one.
        settle();
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    // Builds an erasure answer from raw JSON pieces: a string must bring its own quotes, and an
    // empty time leaves its field out. State 1 with created 1000 and nothing else gives
    // {"state":1,"created":1000,"other":true}, where the last field is one the reader is not asked
    // for.
    static std::string answer(const std::string& state, const std::string& created, const std::string& modified,
                              const std::string& scheduled) {
        std::string body = "{\"state\":" + state;
        if (!created.empty()) body += ",\"created\":" + created;
        if (!modified.empty()) body += ",\"lastModified\":" + modified;
        if (!scheduled.empty()) body += ",\"scheduledErasure\":" + scheduled;
        return body + ",\"other\":true}";
    }
};

TEST_F(EraserService, ReadsTheErasureState) {
    const struct {
        const char* name;
        int status;
        std::string body;
        bool ok;
        Eraser::ErasureState state;
        // Expected in seconds, while the answers carry milliseconds. The division cuts toward
        // zero: 7999 gives 7, and -1999 gives -1 where rounding down would give -2.
        int64_t created, modified, scheduled;
    } cases[] = {
        {"404 is no erasure", 404, "{\"error\":\"x\"}", true, Eraser::NONE, 0, 0, 0},
        {"scheduled", 200, answer("\"SCHEDULED\"", "5000", "7999", "1999"), true, Eraser::SCHEDULED, 5, 7, 1},
        {"negative times", 200, answer("\"SCHEDULED\"", "-1999", "0", "-1999"), true, Eraser::SCHEDULED, -1, 0, -1},
        {"in progress", 200, answer("\"IN_PROGRESS\"", "1000", "2000", "3000"), true, Eraser::IN_PROGRESS, 1, 2, 3},
        {"succeeded", 200, answer("\"SUCCEEDED\"", "1000", "2000", "3000"), true, Eraser::SUCCEEDED, 1, 2, 3},
        {"failed", 200, answer("\"FAILED\"", "1000", "2000", "3000"), true, Eraser::FAILED, 1, 2, 3},
        {"lower case", 200, answer("\"scheduled\"", "1000", "2000", "3000"), true, Eraser::NONE, 1, 2, 3},
        {"unknown word", 200, answer("\"PAUSED\"", "1000", "2000", "3000"), true, Eraser::NONE, 1, 2, 3},
        {"no lastModified", 200, answer("\"SCHEDULED\"", "1000", "", "3000"), false, Eraser::NONE, 0, 0, 0},
        {"created a string", 200, answer("\"SCHEDULED\"", "\"1000\"", "2000", "3000"), false, Eraser::NONE, 0, 0, 0},
        {"state a number", 200, answer("1", "1000", "2000", "3000"), false, Eraser::NONE, 0, 0, 0},
        {"not JSON", 200, "state=SCHEDULED", false, Eraser::NONE, 0, 0, 0},
        {"204", 204, "", false, Eraser::NONE, 0, 0, 0},
        {"500", 500, "broken", false, Eraser::NONE, 0, 0, 0},
    };
    // One service takes all cases in turn, so a failed reading must not spoil the next one.
    Eraser service(session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply(ERASURE, c.status, c.body);
        Outcome o = run([&](Outcome& r) { service.getErasureState(r.onErasure(), r.onError()); });
        EXPECT_EQ(o.ok, c.ok);
        // The erasure is compared only on success; the zeros in the failing rows are never looked
        // at.
        if (c.ok) {
            EXPECT_EQ(o.erasure.state, c.state);
            EXPECT_EQ(o.erasure.created, c.created);
            EXPECT_EQ(o.erasure.lastModified, c.modified);
            EXPECT_EQ(o.erasure.scheduledErasure, c.scheduled);
        } else {
            EXPECT_EQ(o.code, Eraser::INVALID_RESPONSE);
            // A status the call does not expect passes its body; an unreadable 200 the reading's failure.
            if (c.status != 200) {
                // For the 204 row this expects an empty message, so a non-empty one can be
                // demanded only of the unreadable 200 rows.
                EXPECT_EQ(o.message, c.body);
            } else {
                EXPECT_FALSE(o.message.empty());
            }
        }
    }
    // A reset brings no status at all, which is reported apart from an answer that came but could
    // not be used.
    fault(ERASURE, cloudsim::Fault::RESET);
    Outcome lost = run([&](Outcome& r) { service.getErasureState(r.onErasure(), r.onError()); });
    EXPECT_EQ(lost.code, Eraser::REQUEST_FAILED);
}

TEST_F(EraserService, CancelIsAPutOfNullAndReportsEachStatus) {
    const struct {
        int status;  // 0: the connection is reset
        const char* body;
        int code;  // -1: success
    } cases[] = {{200, "{}", -1},
                 {204, "", -1},
                 {400, "{\"error\":\"bad\"}", Eraser::INVALID_RESPONSE},
                 {409, "{\"error\":\"Erasure can not be cancelled\"}", Eraser::INVALID_RESPONSE},
                 {0, "", Eraser::REQUEST_FAILED}};
    Eraser service(session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        if (c.status) reply(CANCEL, c.status, c.body);
        else fault(CANCEL, cloudsim::Fault::RESET);
        // The count runs on through the loop, so each case measures its own step. The event is
        // expected once per attempt, refused and lost ones included.
        const int before = analytics.count("erasure_canceled");
        Outcome o = run([&](Outcome& r) { service.cancelErasure(r.onDone(), r.onError()); });
        EXPECT_EQ(o.ok, c.code == -1);
        if (c.code != -1) {
            EXPECT_EQ(o.code, c.code);
            if (c.status) {
                EXPECT_EQ(o.message, c.body);
            }
        }
        EXPECT_EQ(analytics.count("erasure_canceled"), before + 1);
    }
    const auto journal = server.journal();
    // Must stop the test here, since back() on an empty journal is undefined.
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().method, "PUT");
    EXPECT_EQ(journal.back().path, CANCEL);
    EXPECT_EQ(journal.back().body, "null");
    EXPECT_EQ(journal.back().header("Content-type"), "application/json");
    // Compares the whole map, so an additional key in the event fails too.
    EXPECT_EQ(analytics.gdpr().back(), (std::map<std::string, std::string>{{"gdpr_event", "erasure_canceled"}}));
}

TEST_F(EraserService, CloudsimKeepsTheErasureUntilItIsCancelled) {
    server.privacy().scheduleErasure("app", 4102444800123LL);
    Eraser service(session);
    Outcome first = run([&](Outcome& r) { service.getErasureState(r.onErasure(), r.onError()); });
    EXPECT_EQ(first.erasure.state, Eraser::SCHEDULED);
    // 4102444800123 ms becomes 4102444800 s; the 123 ms are dropped.
    EXPECT_EQ(first.erasure.scheduledErasure, 4102444800LL);
    // Has to be checked before the cancel below adds its own request to the end of the journal.
    EXPECT_EQ(server.journal().back().method, "GET");
    EXPECT_EQ(server.journal().back().body, "");  // the null body is not sent with a GET
    EXPECT_TRUE(run([&](Outcome& r) { service.cancelErasure(r.onDone(), r.onError()); }).ok);
    Outcome after = run([&](Outcome& r) { service.getErasureState(r.onErasure(), r.onError()); });
    EXPECT_TRUE(after.ok);
    EXPECT_EQ(after.erasure.state, Eraser::NONE);
    // Nothing left to cancel.
    Outcome again = run([&](Outcome& r) { service.cancelErasure(r.onDone(), r.onError()); });
    EXPECT_EQ(again.code, Eraser::INVALID_RESPONSE);
    // Two cancels were sent but only the first was accepted, so the refused one does not count.
    EXPECT_EQ(server.privacy().cancelCount("app"), 1);
}

TEST_F(EraserService, DestroyedRightAfterACallRunsNoCallback) {
    server.privacy().scheduleErasure("app", 4102444800000LL);
    // Declared outside the block so that it outlives the service: a callback that did run would
    // then be counted instead of writing to a dead object.
    Outcome gone;
    {
        Eraser service(session);
        service.getErasureState(gone.onErasure(), gone.onError());
        service.cancelErasure(gone.onDone(), gone.onError());
    }
    Eraser later(session);
    // Either state will do, since the cancel above may or may not have reached the server. What
    // matters is that a full round trip pumps the loop, giving the abandoned calls a chance to
    // report before the count is checked.
    EXPECT_TRUE(run([&](Outcome& r) { later.getErasureState(r.onErasure(), r.onError()); }).ok);
    EXPECT_EQ(gone.calls, 0);
}

}  // namespace

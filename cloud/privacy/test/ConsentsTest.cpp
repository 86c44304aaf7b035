// The consents service against cloudsim: the strict reading, the statuses of both
// requests, the locale rule, the answer body and its analytics event, and a
// service destroyed with a call in flight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <privacy/Consents.h>
#include <privacy/test/PrivacyFixture.h>

namespace {

using privacytest::CONSENTS;
using qvs::Consents;

// Records what a call's callbacks deliver. They write through this, so the object must stay in
// place until the last of them has run. Both kinds raise calls, so a success followed by an error
// shows as 2, and a code still at -1 means that no error came.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::vector<Consents::Consent> list;
    int code = -1;
    std::string message;
    Consents::OnConsents onList() {
        return [this](const std::vector<Consents::Consent>& l) {
            ++calls;
            ok = true;
            list = l;
        };
    }
    std::function<void()> onDone() {
        return [this] {
            ++calls;
            ok = true;
        };
    }
    Consents::OnError onError() {
        return [this](Consents::ErrorCode c, const std::string& m) {
            ++calls;
            code = c;
            message = m;
        };
    }
};

// Sets or clears the four variables the device language comes from.
struct LanguageScope {
    explicit LanguageScope(const char* language) {
        // All four are cleared before one is set, so that a value from the machine running the
        // test cannot take part. A null language leaves none of them set.
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(v);
            // The value is copied before unsetenv, and had tells a variable that was set to ""
            // from one that was not set; getenv returns null just for the latter.
            saved.push_back({v, old ? old : "", old != nullptr});
            unsetenv(v);
        }
        if (language) setenv("LANGUAGE", language, 1);
    }
    ~LanguageScope() {
        // Restored on every way out of the scope, a failed assertion's return included, so later
        // tests see the environment they would have had.
        for (const auto& s : saved) {
            if (s.had) setenv(s.name.c_str(), s.value.c_str(), 1);
            else unsetenv(s.name.c_str());
        }
    }
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

class ConsentsService : public privacytest::PrivacyFixture {
protected:
    // Makes one request and waits for its outcome. After the first callback it goes on with settle
    // before checking the count, so that a second callback would be noticed. The callbacks point
    // at the local o, which is another reason to wait before returning it.
    Outcome get(Consents& service, const std::string& locale = "en-US") {
        Outcome o;
        service.getConsents(locale, o.onList(), o.onError());
        EXPECT_TRUE(pumpUntil([&] { return o.calls > 0; }));
        settle();
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    // The "locale" query values of the requests seen so far.
    std::vector<std::string> locales() {
        std::vector<std::string> out;
        for (const auto& x : server.journal()) {
            if (x.path != CONSENTS) continue;
            // The marker keeps a request without the parameter apart from one whose value is
            // empty.
            std::string v = "<none>";
            for (const auto& q : x.query)
                if (q.first == "locale") v = q.second;
            out.push_back(v);
        }
        return out;
    }
    // members must not be empty: a comma stands before it, and nothing after that comma would make
    // the text invalid JSON.
    static std::string consent(const std::string& members) {
        return "{\"consentId\":\"tos\",\"version\":\"3\",\"answer\":\"YES\"," + members + "}";
    }
    static std::string answerOf(const std::string& consents) { return "{\"consents\":[" + consents + "]}"; }
};

// One answer carries every member at once, along with an unknown one ("extra") that must not
// disturb the reading. The second consent leaves out modified and properties to show what they
// default to.
TEST_F(ConsentsService, ReadsEveryMemberOfAConsent) {
    const std::string body = answerOf(
        "{\"consentId\":\"tos\",\"version\":\"7\",\"answer\":\"NO\",\"modified\":1546300800999,\"extra\":1,"
        "\"consent\":{\"sections\":[{\"id\":\"title\",\"text\":\"T\",\"locale\":\"pt-BR\",\"url\":\"u\"},"
        "{\"id\":\"body\",\"text\":5},7],"
        "\"properties\":{\"s\":\"text\",\"n\":5,\"b\":true,\"z\":null,\"a\":[1,\"x\"],\"o\":{\"k\":[]}},"
        "\"grants\":[\"ads\",\"mail\"]}},"
        "{\"consentId\":\"mail\",\"version\":\"1\",\"answer\":\"OBSOLETE\",\"consent\":{\"sections\":[]}}");
    reply(CONSENTS, 200, body);
    Consents service(session);
    Outcome o = get(service);
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.list.size(), 2u);
    const Consents::Consent& c = o.list[0];
    EXPECT_EQ(c.consentId, "tos");
    EXPECT_EQ(c.version, "7");
    EXPECT_EQ(c.answer, Consents::NO);
    // Milliseconds become whole seconds: 1546300800999 / 1000 gives 1546300800, and the 999 is
    // dropped.
    EXPECT_EQ(c.modified, 1546300800);
    ASSERT_EQ(c.sections.size(), 3u);
    EXPECT_EQ(c.sections[0].id, "title");
    EXPECT_EQ(c.sections[0].text, "T");
    EXPECT_EQ(c.sections[0].locale, "pt-BR");
    EXPECT_EQ(c.sections[0].url, "u");
    EXPECT_EQ(c.sections[1].id, "body");  // a number as text: empty, the rest still read
    EXPECT_EQ(c.sections[1].text, "");
    EXPECT_EQ(c.sections[2].id, "");  // not an object: four empty texts
    // A string property is stored without its quotes, while other values keep their JSON text: 5
    // becomes "5", null becomes "null" and the array stays "[1,\"x\"]".
    const std::map<std::string, std::string> properties{{"a", "[1,\"x\"]"}, {"b", "true"}, {"n", "5"},
                                                        {"o", "{\"k\":[]}"}, {"s", "text"},       {"z", "null"}};
    EXPECT_EQ(c.properties, properties);
    EXPECT_EQ(c.grants, (std::vector<std::string>{"ads", "mail"}));
    EXPECT_EQ(o.list[1].answer, Consents::OBSOLETE);
    EXPECT_EQ(o.list[1].modified, 0);
    EXPECT_TRUE(o.list[1].properties.empty());
}

// Each row is one response body. The rows show where the reading is lenient (a modified that is
// absent or not a number gives 0, grants that are no array are ignored) and where it rejects the
// whole answer, as for a grant that is not a string. A good first element does not save a list
// whose second is bad.
TEST_F(ConsentsService, ReadsAnswersTimesAndRejectsWhatItCannotRead) {
    const std::string sections = "\"consent\":{\"sections\":[]}";
    // In rows with ok false, answer and modified are fillers that the loop does not compare. The
    // two 1999 rows fix the rounding as toward zero: -1999 ms gives -1, where rounding down would
    // give -2.
    const struct {
        const char* name;
        std::string body;
        bool ok;
        Consents::Answer answer;
        int64_t modified;
    } cases[] = {
        {"no modified", answerOf(consent(sections)), true, Consents::YES, 0},
        {"1999 ms", answerOf(consent("\"modified\":1999," + sections)), true, Consents::YES, 1},
        {"-1999 ms", answerOf(consent("\"modified\":-1999," + sections)), true, Consents::YES, -1},
        {"modified a string", answerOf(consent("\"modified\":\"5000\"," + sections)), true, Consents::YES, 0},
        {"empty list", answerOf(""), true, Consents::NOT_ANSWERED, 0},
        {"grants ignored when not an array", answerOf(consent("\"consent\":{\"sections\":[],\"grants\":5}")), true,
         Consents::YES, 0},
        {"grant a number", answerOf(consent("\"consent\":{\"sections\":[],\"grants\":[\"a\",3]}")), false,
         Consents::YES, 0},
        {"no sections", answerOf(consent("\"consent\":{}")), false, Consents::YES, 0},
        {"sections an object", answerOf(consent("\"consent\":{\"sections\":{}}")), false, Consents::YES, 0},
        {"no consent", answerOf(consent("\"modified\":1")), false, Consents::YES, 0},
        {"consent a string", answerOf(consent("\"consent\":\"x\"")), false, Consents::YES, 0},
        {"no version", answerOf("{\"consentId\":\"a\",\"answer\":\"YES\"," + sections + "}"), false, Consents::YES,
         0},
        {"answer a number", answerOf("{\"consentId\":\"a\",\"version\":\"1\",\"answer\":2," + sections + "}"), false,
         Consents::YES, 0},
        {"element a number", answerOf("1"), false, Consents::YES, 0},
        {"no consents", "{\"items\":[]}", false, Consents::YES, 0},
        {"not JSON", "consents=1", false, Consents::YES, 0},
        {"second element bad", answerOf(consent(sections) + ",{}"), false, Consents::YES, 0},
    };
    // One service handles all the rows, so the test also shows that a rejected answer does not
    // spoil the next call.
    Consents service(session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the request, so the search below looks at this row's records alone and
        // cannot be satisfied by an earlier row's message.
        const size_t logged = engineLog.records().size();
        reply(CONSENTS, 200, c.body);
        Outcome o = get(service);
        EXPECT_EQ(o.ok, c.ok);
        if (c.ok) {
            // The empty list is a success without a first element, so there is nothing to compare.
            if (!o.list.empty()) {
                EXPECT_EQ(o.list[0].answer, c.answer);
                EXPECT_EQ(o.list[0].modified, c.modified);
            }
            continue;
        }
        EXPECT_EQ(o.code, Consents::INVALID_RESPONSE);
        EXPECT_FALSE(o.message.empty());
        bool found = false;
        for (size_t i = logged; i < engineLog.records().size(); ++i) {
            const auto r = engineLog.records()[i];
            // The logged text must end in the very message that onError received, which ties the
            // log record to the callback.
            found = found || (r.tag == "Consents" && r.level == lang::log::ERROR &&
                              r.message == "Failed to parse consents: " + o.message);
        }
        EXPECT_TRUE(found);
    }
}

// Texts are matched whole: another case or a trailing space gives NOT_ANSWERED and no error.
// "UNKNOWN", which answerText writes for a value it has no name for, also reads back as
// NOT_ANSWERED.
TEST(ConsentsAnswerTexts, WholeAndCaseSensitive) {
    const struct {
        const char* text;
        Consents::Answer answer;
    } cases[] = {{"YES", Consents::YES},           {"NO", Consents::NO},
                 {"OBSOLETE", Consents::OBSOLETE}, {"yes", Consents::NOT_ANSWERED},
                 {"No", Consents::NOT_ANSWERED},   {"obsolete", Consents::NOT_ANSWERED},
                 {"NOT_ANSWERED", Consents::NOT_ANSWERED}, {"UNKNOWN", Consents::NOT_ANSWERED},
                 {"", Consents::NOT_ANSWERED},     {"YES ", Consents::NOT_ANSWERED}};
    for (const auto& c : cases) EXPECT_EQ(Consents::answerFromText(c.text), c.answer) << c.text;
    EXPECT_STREQ(Consents::answerText(0), "NOT_ANSWERED");
    EXPECT_STREQ(Consents::answerText(3), "NO");
    // 7 and -1 lie on either side of the named values, so both ends of the range are tried.
    EXPECT_STREQ(Consents::answerText(7), "UNKNOWN");
    EXPECT_STREQ(Consents::answerText(-1), "UNKNOWN");
}

// Walks both requests through their statuses on one service. The tables differ at 204, which is an
// error for the read and a success for the write. A reset connection yields no status at all and
// must come back as REQUEST_FAILED.
TEST_F(ConsentsService, StatusesOfBothRequests) {
    Consents service(session);
    // getConsents: only 200 is a success.
    const struct {
        int status;  // 0: the connection is reset
        const char* body;
        int code;
    } reads[] = {{400, "{\"error\":\"bad\"}", Consents::BAD_REQUEST},
                 {204, "", Consents::INVALID_RESPONSE},
                 {500, "oops", Consents::INVALID_RESPONSE},
                 {0, "", Consents::REQUEST_FAILED}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.status);
        if (r.status) reply(CONSENTS, r.status, r.body);
        else fault(CONSENTS, cloudsim::Fault::RESET);
        Outcome o = get(service);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.code, r.code);
        if (r.status) {
            // The server's body arrives unchanged as the message. After a reset the wording comes
            // from the network layer, so the test asks just for some text.
            EXPECT_EQ(o.message, r.body);
        } else {
            EXPECT_FALSE(o.message.empty());
        }
    }
    // updateAnswer: 200 and 204 succeed.
    const struct {
        int status;
        const char* body;
        int code;  // -1: success
    } writes[] = {{200, "{}", -1},
                  {204, "", -1},
                  {400, "{\"error\":\"no\"}", Consents::BAD_REQUEST},
                  {409, "conflict", Consents::INVALID_RESPONSE},
                  {0, "", Consents::REQUEST_FAILED}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.status);
        if (w.status) reply(CONSENTS, w.status, w.body);
        else fault(CONSENTS, cloudsim::Fault::RESET);
        Outcome o;
        // Counted anew for each row, because the events of the earlier rows are still in the
        // total.
        const int before = analytics.count("consent_answer_updated");
        service.updateAnswer("tos", "2", Consents::YES, o.onDone(), o.onError());
        ASSERT_TRUE(pumpUntil([&] { return o.calls > 0; }));
        settle();
        EXPECT_EQ(o.calls, 1);
        // Success and the -1 code must go together, so a row fails both when an expected error is
        // missing and when an unexpected one comes.
        EXPECT_EQ(o.ok, w.code == -1);
        if (w.code != -1) {
            EXPECT_EQ(o.code, w.code);
            if (w.status) {
                EXPECT_EQ(o.message, w.body);
            }
        }
        // Sent once per call, whatever the outcome.
        EXPECT_EQ(analytics.count("consent_answer_updated"), before + 1);
    }
}

// Uses an answer value without a name to show that it is sent as "UNKNOWN" and not refused before
// the request.
TEST_F(ConsentsService, AnswerBodyInKeyOrderAndItsEvent) {
    setTos("NOT_ANSWERED");
    Consents service(session);
    Outcome o;
    service.updateAnswer("tos", "1", static_cast<Consents::Answer>(7), o.onDone(), o.onError());
    ASSERT_TRUE(pumpUntil([&] { return o.calls > 0; }));
    const auto journal = server.journal();
    ASSERT_FALSE(journal.empty());
    // The last exchange is the update, as nothing is requested after it.
    const cloudsim::Exchange& x = journal.back();
    EXPECT_EQ(x.method, "POST");
    // Compared as text and not as parsed JSON, so the key order counts. The body must not contain
    // gdpr_event, which belongs to the event alone.
    EXPECT_EQ(x.body, "{\"answer\":\"UNKNOWN\",\"id\":\"tos\",\"version\":\"1\"}");
    EXPECT_EQ(x.header("Content-type"), "application/json");
    EXPECT_EQ(serverTosAnswer(), "UNKNOWN");
    const auto events = analytics.gdpr();
    // Exactly one event: the update adds no second one when its answer arrives.
    ASSERT_EQ(events.size(), 1u);
    const std::map<std::string, std::string> expected{
        {"answer", "UNKNOWN"}, {"gdpr_event", "consent_answer_updated"}, {"id", "tos"}, {"version", "1"}};
    EXPECT_EQ(events[0], expected);
}

// Makes four requests, then compares their locale parameters in the order sent, so a failure shows
// which source of the locale went wrong.
TEST_F(ConsentsService, LocaleGivenFromTheDeviceOrNone) {
    setTos("YES");
    Consents service(session);
    {
        // Stays set for the whole block, so the first and third calls also show that a given
        // locale wins over the device's.
        LanguageScope language("pt_BR");
        get(service, "zh_Hant_TW");  // the caller's, "_" as "-"
        get(service, "");            // the device's
        get(service, "sr-Latn");     // hyphens unchanged
    }
    {
        // With all four variables cleared the device reports no language, and the request must go
        // out without the parameter.
        LanguageScope none(nullptr);
        get(service, "");
    }
    EXPECT_EQ(locales(), (std::vector<std::string>{"zh-Hant-TW", "pt-BR", "sr-Latn", "<none>"}));
}

// Destroying the service must silence its pending calls altogether. gone stands outside the inner
// block so that it outlives the service: a stray callback would then be counted and not write into
// a dead object.
TEST_F(ConsentsService, DestroyedRightAfterACallRunsNoCallback) {
    setTos("YES");
    Outcome gone;
    {
        Consents service(session);
        // Nothing pumps between these calls and the end of the block, so the service is destroyed
        // before the main thread could deliver either outcome.
        service.getConsents("en", gone.onList(), gone.onError());
        service.updateAnswer("tos", "1", Consents::YES, gone.onDone(), gone.onError());
    }
    // A later service's answer: by then the first two have had every chance.
    Consents later(session);
    Outcome o = get(later);
    EXPECT_TRUE(o.ok);
    settle();
    // Zero covers the error callbacks too: a call cut off by destruction is not reported as a
    // failure.
    EXPECT_EQ(gone.calls, 0);
}

}  // namespace

// Simulated push registration and payloads, delivered when the processor is pumped;
// and payloads read from JSON text.
#include <gtest/gtest.h>

#include <vector>

#include <device/DeviceProfile.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <notifications/PayloadJSON.h>
#include <notifications/RemoteNotificationCenter.h>
#include <util/JSON.h>
#include <util/PlatformObjectJSON.h>

using platform::RemoteNotificationCenter;
using util::PlatformObject;

namespace {

// One call is enough here because these entries are posted with no delay to count down.
void pump() { lang::event::EventProcessor::getDefault().process(0); }

// The handlers record what arrives in one list per kind of outcome, so a test can check both what
// was delivered and what was not.
struct RemoteNotificationCenterTest : ::testing::Test {
    void SetUp() override {
        // Comes before setHandlers because reset clears the handlers.
        center().reset();
        RemoteNotificationCenter::Handlers h;
        h.onToken = [this](const std::optional<std::string>& t) { tokens.push_back(t); };
        h.onFailure = [this](const std::string& d) { failures.push_back(d); };
        h.onNotification = [this](const lang::Ptr<PlatformObject>& p) { payloads.push_back(p); };
        center().setHandlers(h);
    }
    void TearDown() override {
        // The reset makes entries still in the queue outdated, and the pump then runs them without
        // effect. In the other order they would call handlers that capture this fixture, and
        // without the pump they would stay in the shared processor for the next test.
        center().reset();
        pump();
    }
    static RemoteNotificationCenter& center() { return RemoteNotificationCenter::shared(); }

    std::vector<std::optional<std::string>> tokens;
    std::vector<std::string> failures;
    std::vector<lang::Ptr<PlatformObject>> payloads;
};

}  // namespace

// Registering returns before anything is delivered, so the token list and the registered state are
// checked on both sides of the pump.
TEST_F(RemoteNotificationCenterTest, TokenArrivesOnlyWhenPumped) {
    center().registerForRemoteNotifications();
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(center().isRegistered());
    pump();
    ASSERT_EQ(1u, tokens.size());
    ASSERT_TRUE(tokens[0].has_value());
    EXPECT_EQ(32u, tokens[0]->size());
    EXPECT_EQ(RemoteNotificationCenter::simulatedToken(), *tokens[0]);
    EXPECT_TRUE(center().isRegistered());
    EXPECT_EQ(1, center().registrations());
}

TEST_F(RemoteNotificationCenterTest, ScriptedTokenNilTokenAndFailure) {
    // The explicit length makes the token exactly two raw bytes, one of them outside ASCII.
    center().setScriptedToken(std::string("\x01\xab", 2));
    center().registerForRemoteNotificationTypes(7);
    EXPECT_EQ(7, center().registeredTypes());
    // Changes the script while the first registration is still queued. The first must keep its
    // two-byte token and the second gets nil, so both orders of capture and delivery are settled
    // by one pump.
    center().setScriptedToken(std::nullopt);
    center().registerForRemoteNotifications();
    pump();
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(std::string("\x01\xab", 2), *tokens[0]);
    EXPECT_FALSE(tokens[1].has_value());

    // The nil token is still scripted, and the failure takes precedence over it.
    center().setScriptedFailure("no network");
    center().registerForRemoteNotifications();
    pump();
    EXPECT_EQ((std::vector<std::string>{"no network"}), failures);
    // The two earlier tokens had set the registered state, so this shows that a failure takes it
    // back.
    EXPECT_FALSE(center().isRegistered());
    EXPECT_EQ(2u, tokens.size());
}

// The queued token was posted under the old generation. Unregistering raises the number, so the
// entry runs in the pump but returns before it touches the state or the handlers.
TEST_F(RemoteNotificationCenterTest, UnregisterDropsOutcomesOnTheirWay) {
    center().registerForRemoteNotifications();
    center().unregisterForRemoteNotifications();
    pump();
    EXPECT_TRUE(tokens.empty());
    EXPECT_FALSE(center().isRegistered());
}

// No registration comes first, since injected payloads do not need one. The pointers are compared
// because two empty dictionaries would look alike by content, and that could not show the order.
TEST_F(RemoteNotificationCenterTest, InjectedPayloadsArriveInOrder) {
    lang::Ptr<PlatformObject> a = PlatformObject::dictionary();
    lang::Ptr<PlatformObject> b = PlatformObject::dictionary();
    center().injectNotification(a);
    center().injectNotification(b);
    EXPECT_TRUE(payloads.empty());
    pump();
    ASSERT_EQ(2u, payloads.size());
    EXPECT_EQ(a.get(), payloads[0].get());
    EXPECT_EQ(b.get(), payloads[1].get());
}

TEST_F(RemoteNotificationCenterTest, NewerRegistrationFollowsTheSystemVersion) {
    // The device profile is shared by the process, so it is put back at the end. The loop uses
    // EXPECT and not ASSERT, so a failed case does not skip the restoring call.
    const platform::DeviceProfile saved = platform::currentDevice();
    platform::DeviceProfile p = saved;
    for (const auto& c : {std::make_pair("7.1", false), std::make_pair("8.0", true), std::make_pair("9.0", true)}) {
        p.systemVersion = c.first;
        platform::setCurrentDevice(p);
        EXPECT_EQ(c.second, center().answersNewerRegistration()) << c.first;
    }
    platform::setCurrentDevice(saved);
}

TEST(PayloadJSON, ConvertsEveryValueType) {
    // A number becomes an integer when its integer reading, turned into a double, equals its
    // double reading: 3 does, 0.5 does not. The last value has the magnitude 2^53 + 1, which a
    // double cannot hold exactly.
    const lang::Ptr<PlatformObject> p = platform::payloadFromJSON(
        R"({"aps": {"alert": "Hi \u00e9", "badge": 3}, "ratio": 0.5, "on": true, "none": null,
            "list": [1, "two", [], {}], "big": -9007199254740993})");
    ASSERT_EQ(PlatformObject::DICTIONARY, p->kind());
    PlatformObject* aps = p->valueForKey("aps");
    // Has to stop the test on failure, because the next lines dereference aps.
    ASSERT_NE(nullptr, aps);
    EXPECT_EQ("Hi \xc3\xa9", aps->valueForKey("alert")->stringValue());
    EXPECT_EQ(PlatformObject::INTEGER, aps->valueForKey("badge")->numberType());
    EXPECT_EQ(3, aps->valueForKey("badge")->integerValue());
    EXPECT_EQ(PlatformObject::REAL, p->valueForKey("ratio")->numberType());
    EXPECT_EQ(0.5, p->valueForKey("ratio")->doubleValue());
    EXPECT_EQ(PlatformObject::BOOLEAN, p->valueForKey("on")->numberType());
    EXPECT_EQ(PlatformObject::NULL_OBJECT, p->valueForKey("none")->kind());
    const auto& list = p->valueForKey("list")->elements();
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(PlatformObject::ARRAY, list[2]->kind());
    EXPECT_EQ(PlatformObject::DICTIONARY, list[3]->kind());
    // Both readings round to the same double, so the value is taken as an integer and its last
    // digit survives. Going through the double would give -9007199254740992.
    EXPECT_EQ(-9007199254740993LL, p->valueForKey("big")->integerValue());
    // And back to text as the relay carries it.
    EXPECT_EQ(R"({"aps":{"badge":3},"on":1})",
              util::toJSONStringFallback(
                  platform::payloadFromJSON(R"({"aps": {"badge": 3}, "on": true})").get()));
}

TEST(PayloadJSON, RejectsTextThatIsNoObject) {
    EXPECT_THROW(platform::payloadFromJSON("{\"a\": "), util::JSON::ParseError);
    // Empty text is an error here, unlike in LocalNotificationCenter::parse, where it stands for
    // an empty store.
    EXPECT_THROW(platform::payloadFromJSON(""), util::JSON::ParseError);
    // These are valid JSON, so they pass the reader and are refused by the check of the top-level
    // type.
    for (const char* text : {"[]", "1", "\"s\"", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(platform::payloadFromJSON(text), lang::Exception);
    }
}

// A number beyond double range used to reach the serialiser as an infinity, which
// refused the whole payload: the game got "". Now only that value is left out.
TEST(PayloadJSON, NumbersBeyondRangeAreDroppedAndTheRestKept) {
    const struct {
        const char* text;
        const char* relayed;  // the compact relay text of the payload
        // The path in the log counts positions in the source text: in [1,1e999,2] the dropped
        // element is b[1], although the resulting array is [1,2]. A null pointer means that
        // nothing may be logged, as for 1e-400, which underflows to a finite 0 and is kept.
        const char* logged;
    } cases[] = {
        {R"({"p":1e400,"q":"x"})", R"({"q":"x"})", "dropped at p"},
        {R"({"p":-1e400})", R"({})", "dropped at p"},
        {R"({"a":{"b":[1,1e999,2]},"c":"t"})", R"({"a":{"b":[1,2]},"c":"t"})", "dropped at a.b[1]"},
        {R"({"small":1e-400,"n":2.5})", R"({"n":2.5,"small":0})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        iotest::LogCapture log;
        const lang::Ptr<PlatformObject> p = platform::payloadFromJSON(c.text);
        EXPECT_EQ(c.relayed, util::toJSONStringFallback(p.get()));
        const std::string text = util::toJSONString(p.get());
        // Both texts are parsed and written again, so a difference in spacing between the two
        // serialisers does not matter.
        EXPECT_EQ(util::JSON::parse(c.relayed).toString(), util::JSON::parse(text).toString());
        if (c.logged) {
            EXPECT_TRUE(log.has(lang::log::WARNING, c.logged));
        } else {
            EXPECT_TRUE(log.records.empty());
        }
    }
}

// Bytes that are not UTF-8 cannot be relayed as JSON text: such a payload is
// refused where it enters rather than reaching the game as text that does not parse.
TEST(PayloadJSON, TextThatIsNotUTF8IsRefused) {
    // The bad bytes appear as a value, as a key and inside an array. The last text is pure ASCII,
    // but its escape names a lone surrogate, which has no UTF-8 form, so checking the raw input
    // bytes alone would miss it.
    for (const char* text : {"{\"a\":\"\xff\"}", "{\"\":true,\"\xff\":false}", "{\"a\":[\"\xc0\xaf\"]}",
                             "{\"a\":\"\\ud800\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(platform::payloadFromJSON(text), util::JSON::NotUTF8);
    }
    // A payload built some other way gets no JSON text rather than a wrong one.
    lang::Ptr<PlatformObject> p = PlatformObject::dictionary();
    p->set("", PlatformObject::string("x"));
    // This single key makes the whole dictionary unwritable, although the other entry is valid.
    p->set("\xff", PlatformObject::string("y"));
    EXPECT_EQ("", util::toJSONString(p.get()));
    EXPECT_EQ("", util::toJSONStringFallback(p.get()));
}

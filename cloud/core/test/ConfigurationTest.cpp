// The remote configuration against cloudsim: fetching, the cache, the value
// conversion, refused answers that keep table and cache, and update.
#include <gtest/gtest.h>

#include <string>

#include <core/CloudRegistry.h>
#include <core/Configuration.h>
#include <core/Exception.h>
#include <core/detail/ConfigurationImpl.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/EventProcessor.h>

namespace {

using cloudtest::pumpUntil;

using cloudtest::awaitTrue;

// Drives the remote configuration end to end: a test gives the simulated server a JSON section or
// a fault, starts a fetch, and pumps the main thread's events until a callback has run. It then
// compares three things: the values the object returns, the registry record
// "session_configuration", and how many requests reached this path. The last test calls the parser
// directly, without server or session.
const char* const PATH = "/configuration/1.0/sessions/my";

// Pumps the main thread until done holds (bounded).
class ConfigurationService : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // Ownership moves from the fixture's pointer to a shared one, the form the Configuration
        // objects here are built from.
        session.reset(identity.release());
        session->login();
        // Without this, a record already in the registry could pass for one written by the test.
        qvs::CloudRegistry().remove("session_configuration");
    }
    void serve(const std::string& json) { server.setSection("configuration", util::JSON::parse(json)); }
    // Runs fetchConfiguration to its callback; "" on success, else the message.
    std::string fetchAll(qvs::Configuration& c) {
        // The callbacks write to these locals by reference, so the pump below has to see done
        // before the function returns.
        bool done = false;
        std::string error;
        c.fetchConfiguration([&] { done = true; }, [&](const std::string& m) {
            // An empty error text is replaced, so that "" as a return value can only mean success.
            error = m.empty() ? "<empty message>" : m;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return error;
    }
    std::string cached() { return qvs::CloudRegistry().getValue("session_configuration"); }

    std::shared_ptr<qvs::WexelDeviceIdentity> session;
};

TEST_F(ConfigurationService, FetchStoresValuesAndCacheAFreshObjectRestores) {
    serve(R"({"sdkDebugLoggingEnabled": true, "level": 42, "ratio": 4.9, "below": -1, "name": "blue"})");
    {
        qvs::Configuration c(session);
        // A key with no stored value reads as "", not as an error; the "absent" row checks the
        // same after a fetch.
        EXPECT_EQ(c.get("name"), "");
        EXPECT_EQ(fetchAll(c), "");
        // Every value comes back as text: booleans as words, and 4.9 loses its fraction and
        // becomes "4".
        const struct {
            const char* key;
            const char* value;
        } cases[] = {{"sdkDebugLoggingEnabled", "true"}, {"level", "42"}, {"ratio", "4"},
                     {"below", "-1"},                    {"name", "blue"}, {"absent", ""}};
        for (const auto& k : cases) EXPECT_EQ(c.get(k.key), k.value) << k.key;
        EXPECT_NE(cached().find("\"blue\""), std::string::npos);
        EXPECT_NE(log.all().find("Request (ID: "), std::string::npos);
    }
    // Shares the session but not the table: it stays empty until loadCached reads the registry
    // record the first object left.
    qvs::Configuration fresh(session);
    EXPECT_EQ(fresh.get("name"), "");
    fresh.loadCached();
    EXPECT_EQ(fresh.get("name"), "blue");
    EXPECT_EQ(fresh.get("level"), "42");
    // Restored, not fetched: the first fetch(key) still asks the server.
    const size_t before = server.count(PATH);
    // Returns the restored value at once while the request goes out separately, which is why the
    // count is awaited instead of compared directly.
    EXPECT_EQ(fresh.fetch("name"), "blue");
    EXPECT_TRUE(awaitTrue([&] { return server.count(PATH) == before + 1; }));
}

TEST_F(ConfigurationService, RefusedAnswersKeepTableAndCache) {
    serve(R"({"name": "blue"})");
    qvs::Configuration c(session);
    ASSERT_EQ(fetchAll(c), "");
    const std::string goodCache = cached();
    // Each row arranges one bad answer. Where the expected message is "", any non-empty error
    // passes, since the prefix check below holds for an empty prefix.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* message;  // the start of the error message
    } cases[] = {
        {"null member", [&] { serve(R"({"name": "red", "gone": null})"); },
         "JSON parse error when parsing session configuration: unsupported property value type"},
        {"array member", [&] { serve(R"({"list": [1]})"); },
         "JSON parse error when parsing session configuration: unsupported property value type"},
        {"404 with a JSON body", [&] { reply(PATH, 404, R"({"config": {"name": "red"}})"); },
         "Failed to fetch configuration: 404 {\"config\""},
        {"500 burst", [&] { reply(PATH, 503, R"({"config": {}})"); }, "Failed to fetch configuration: 503"},
        {"malformed JSON", [&] { fault(PATH, cloudsim::Fault::MALFORMED); }, ""},
        {"cut body", [&] { fault(PATH, cloudsim::Fault::CLOSE_AFTER, 1, 5); }, ""},
        {"reset", [&] { fault(PATH, cloudsim::Fault::RESET); }, ""},
        {"expired token twice", [&] { fault(PATH, cloudsim::Fault::EXPIRED_TOKEN, 2); },
         "Failed to fetch configuration: 401"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        t.arrange();
        // Counts both callbacks together, so a success following an error would show up as 2.
        int calls = 0;
        std::string error;
        c.fetchConfiguration([&] { ++calls; }, [&](const std::string& m) {
            ++calls;
            error = m.empty() ? "<empty>" : m;
        });
        ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
        // Gives a wrongly repeated callback the chance to arrive before the count is checked.
        for (int i = 0; i < 5; ++i) lang::event::processEvents(0.0f);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(error.empty());
        // rfind with position 0 can match only at the start, so 0 means that the error begins with
        // the expected text.
        EXPECT_EQ(error.rfind(t.message, 0), 0u) << error;
        // The first row also served "name": "red" beside the refused null; "blue" here shows that
        // no part of a refused answer is taken over.
        EXPECT_EQ(c.get("name"), "blue");
        EXPECT_EQ(c.get("gone"), "");
        EXPECT_EQ(cached(), goodCache);
        // Clears what the row left behind, so that the next one starts from a good server.
        server.clearFaults();
        serve(R"({"name": "blue"})");
    }
    // The worker survived every one of them.
    serve(R"({"name": "green"})");
    EXPECT_EQ(fetchAll(c), "");
    EXPECT_EQ(c.get("name"), "green");
}

TEST_F(ConfigurationService, FetchKeyRoads) {
    serve(R"({"name": "blue"})");
    // The first two answers are held back, so that both calls below find nothing
    // stored however the threads are scheduled.
    cloudsim::Fault slow;
    slow.path = PATH;
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 500;
    // One delayed answer for each of the two fetch calls below; 500 ms keeps both from finding a
    // stored value.
    slow.count = 2;
    server.addFault(slow);
    qvs::Configuration c(session);
    // Nothing fresh yet: each call sends, and returns what is stored now.
    EXPECT_EQ(c.fetch("name"), "");
    // The first request is still unanswered, yet this call sends its own: the server must count 2.
    EXPECT_EQ(c.fetch("name"), "");
    EXPECT_TRUE(awaitTrue([&] { return server.count(PATH) == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return c.get("name") == "blue"; }));

    // Fresh now: the value is posted without a request.
    std::string key, value;
    c.fetch("name", [&](const std::string& k, const std::string& v) {
        key = k;
        value = v;
    }, [](const std::string&) { ADD_FAILURE(); });
    // Still empty straight after the call: the callback is posted to the event queue and runs only
    // when events are processed.
    EXPECT_EQ(value, "");
    ASSERT_TRUE(pumpUntil([&] { return !value.empty(); }));
    EXPECT_EQ(key, "name");
    EXPECT_EQ(value, "blue");
    lang::event::processEvents(0.0f);
    // Still the two requests from before, so the posted value came from the table.
    EXPECT_EQ(server.count(PATH), 2u);
}

TEST_F(ConfigurationService, FetchKeyBeforeAnyTableAsksAndPostsTheValue) {
    serve(R"({"name": "blue"})");
    qvs::Configuration c(session);
    std::string value;
    c.fetch("name", [&](const std::string&, const std::string& v) { value = v; },
            [](const std::string&) { ADD_FAILURE(); });
    ASSERT_TRUE(pumpUntil([&] { return !value.empty(); }));
    EXPECT_EQ(value, "blue");

    // A separate object with no table of its own, so the value fetched above cannot answer for it
    // and the 500 reaches the error callback.
    qvs::Configuration failing(session);
    reply(PATH, 500, "{}");
    std::string error;
    failing.fetch("name", [](const std::string&, const std::string&) { ADD_FAILURE(); },
                  [&](const std::string& m) { error = m; });
    ASSERT_TRUE(pumpUntil([&] { return !error.empty(); }));
}

TEST_F(ConfigurationService, UpdateAndLoadCached) {
    qvs::Configuration c(session);
    // Neither a string nor a null value is accepted as the set of properties.
    EXPECT_THROW(c.update(util::JSON("text")), util::JSON::BadType);
    EXPECT_THROW(c.update(util::JSON()), util::JSON::BadType);
    c.update(util::JSON::parse(R"({"a": false, "b": "x"})"));
    EXPECT_EQ(c.get("a"), "false");
    // The record wraps the properties in "config" and keeps their JSON types: false is stored
    // unquoted although get returns it as text.
    EXPECT_EQ(cached(), R"({"config":{"a":false,"b":"x"}})");
    try {
        // "a" is acceptable by itself and "c" is not. Both checks after the catch expect the old
        // state, so an update applies completely or not at all.
        c.update(util::JSON::parse(R"({"a": true, "c": {}})"));
        ADD_FAILURE() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ(e.what(), "JSON parse error when parsing session configuration: unsupported property value type");
    }
    EXPECT_EQ(c.get("a"), "false");
    EXPECT_EQ(cached(), R"({"config":{"a":false,"b":"x"}})");

    // A refused cache record leaves the table as it is.
    for (const char* bad : {"not json", R"({"config": {"n": null}})", ""}) {
        qvs::CloudRegistry().setValue("session_configuration", bad);
        c.loadCached();
        EXPECT_EQ(c.get("b"), "x") << bad;
    }
    // Unlike the refused records above, this one is valid JSON that merely lacks "config". It
    // counts as an empty configuration and replaces the table, so "b" is gone.
    qvs::CloudRegistry().setValue("session_configuration", R"({"other": 1})");
    c.loadCached();
    EXPECT_EQ(c.get("b"), "");
}

TEST(ConfigurationParse, ConversionTable) {
    // The expected pairs stand in key order, not in the order of the text: t, f, n, r, m, s comes
    // out as f, m, n, r, s, t. The big number is 2^53 + 1, which a double cannot hold, so a detour
    // through floating point would change its last digit. A missing or non-object "config" gives
    // no pairs, whereas a null or array member refuses the whole text.
    const struct {
        const char* text;
        const char* expected;  // key=value pairs joined by ";", or "!" for a refusal
    } cases[] = {
        {R"({"config": {"t": true, "f": false, "n": 42, "r": 4.9, "m": -1, "s": "a b"}})",
         "f=false;m=-1;n=42;r=4;s=a b;t=true;"},
        {R"({"config": {"big": 9007199254740993}})", "big=9007199254740993;"},
        {R"({"config": {"x": null}})", "!"},
        {R"({"config": {"x": [], "y": 1}})", "!"},
        {R"({"config": "no object"})", ""},
        {R"({"nothing": 1})", ""},
        {R"([1, 2])", ""},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            for (const auto& kv : qvs::detail::parseConfiguration(c.text)) got += kv.first + "=" + kv.second + ";";
        } catch (const qvs::Exception&) {
            got = "!";
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // Text that is cut short surfaces as the JSON parser's own error, not as the "unsupported
    // property value type" exception.
    EXPECT_THROW(qvs::detail::parseConfiguration("{\"config\": {"), util::JSON::ParseError);
}

}  // namespace

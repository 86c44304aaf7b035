// The analytics message schema: the wire bytes of each field number, a round
// trip of stored logs with unknown fields kept, and the required fields.
#include <gtest/gtest.h>

#include <string>

#include <analytics/analyticsevents.pb.h>

namespace {

using namespace qvs::analytics;

TEST(AnalyticsMessages, FieldsAreWrittenWithTheirTagsInFieldOrder) {
    Parameter p;
    // The value is set before the key, yet the key is expected first: output follows field
    // numbers, not the order of the setters.
    p.set_value("v");
    p.set_key("k");
    EXPECT_EQ(p.SerializeAsString(), std::string("\x0a\x01k\x12\x01v", 6));
    EXPECT_EQ(p.GetTypeName(), "qvs.analytics.Parameter");

    Event e;
    e.set_name("n");
    e.set_timestamp("t");
    *e.add_parameters() = p;
    // The parameter is embedded as its own 6 bytes behind a tag and a length byte, after 6 bytes
    // of name and timestamp: 6 + 2 + 6 = 14.
    EXPECT_EQ(e.SerializeAsString(), std::string("\x0a\x01n\x12\x01t\x1a\x06\x0a\x01k\x12\x01v", 14));

    StoredLogs s;
    EventLog* log = s.add_logs();
    log->set_session("s");
    *log->add_events() = e;
    // The inner length 0x0e is the event's 14 bytes. The outer length 0x13 is 19: 3 bytes of
    // session, 2 of event tag and length, and the 14 of the event.
    EXPECT_EQ(s.SerializeAsString(), std::string("\x0a\x13\x0a\x01s\x12\x0e", 7) + e.SerializeAsString());
    EXPECT_EQ(s.GetTypeName(), "qvs.analytics.StoredLogs");
}

TEST(AnalyticsMessages, StoredLogsRoundTripKeepingUnknownFields) {
    StoredLogs s;
    for (int l = 0; l < 2; ++l) {
        EventLog* log = s.add_logs();
        log->set_session("session-" + std::to_string(l));
        for (int i = 0; i < 3; ++i) {
            Event* e = log->add_events();
            e->set_name("event-" + std::to_string(i));
            e->set_timestamp(std::to_string(1700000000000ll + i));
            Parameter* p = e->add_parameters();
            p->set_key("é\0k");
            // A length of 300 does not fit the 7 bits of a single varint byte, so this also covers
            // lengths written in two bytes.
            p->set_value(std::string(300, 'x'));
        }
    }
    // Field 9 (varint 1) is not in the schema: kept and written back last.
    const std::string bytes = s.SerializeAsString() + std::string("\x48\x01", 2);
    StoredLogs parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    // Byte equality covers both the known fields and the unknown one appended at the top level.
    EXPECT_EQ(parsed.SerializeAsString(), bytes);
    ASSERT_EQ(parsed.logs_size(), 2);
    EXPECT_EQ(parsed.logs(1).session(), "session-1");
    EXPECT_EQ(parsed.logs(1).events(2).parameters(0).value(), std::string(300, 'x'));

    // The same check for a log parsed on its own, with the unknown field directly inside it.
    EventLog withUnknown;
    ASSERT_TRUE(withUnknown.ParseFromString(std::string("\x0a\x01s\x48\x01", 5)));
    EXPECT_EQ(withUnknown.session(), "s");
    EXPECT_EQ(withUnknown.SerializeAsString(), std::string("\x0a\x01s\x48\x01", 5));
}

// Stored logs complete but for one required field at one depth.
StoredLogs missing(int which) {
    StoredLogs s;
    EventLog* log = s.add_logs();
    // Each index from 0 to 4 leaves out one field; any other value, such as the -1 used below,
    // leaves out none.
    if (which != 0) log->set_session("s");
    Event* e = log->add_events();
    if (which != 1) e->set_name("n");
    if (which != 2) e->set_timestamp("t");
    Parameter* p = e->add_parameters();
    if (which != 3) p->set_key("k");
    if (which != 4) p->set_value("v");
    return s;
}

TEST(AnalyticsMessages, AMissingRequiredFieldAnywhereRefusesTheMessage) {
    // Indexed by the same number that missing takes, so the order here must match its conditions.
    const char* const what[] = {"log session", "event name", "event timestamp", "parameter key",
                                "parameter value"};
    for (int which = 0; which < 5; ++which) {
        SCOPED_TRACE(what[which]);
        // The partial form skips the required-field check that ordinary serialization expects to
        // pass.
        const std::string bytes = missing(which).SerializePartialAsString();
        StoredLogs parsed;
        EXPECT_FALSE(parsed.ParseFromString(bytes));
        // The partial parse accepts the same bytes, which shows that the refusal above comes from
        // the absent field and not from malformed input.
        ASSERT_TRUE(parsed.ParsePartialFromString(bytes));
        EXPECT_FALSE(parsed.IsInitialized());
    }
    StoredLogs complete;
    // The control case: with nothing left out, the ordinary parse succeeds.
    EXPECT_TRUE(complete.ParseFromString(missing(-1).SerializeAsString()));
    EXPECT_TRUE(complete.IsInitialized());
    EXPECT_EQ(complete.logs(0).events(0).parameters(0).value(), "v");
}

}  // namespace

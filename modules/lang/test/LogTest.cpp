/*
 * Follows a log call from its arguments to the record that listeners receive, and does the same
 * for analytics events. Listeners are registered by address in global sets, so a test must remove
 * its own before they go out of scope. The first log listener switches logging on and creates a
 * shared format buffer, and removing the last one frees it. The buffer size, 0 when logging is
 * off, therefore also shows whether a listener is left.
 */
#include <gtest/gtest.h>

#include <lang/Analytics.h>
#include <lang/Log.h>
#include <lang/detail/LogState.h>

#include <cstdarg>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Stores a copy of what it is handed, so a test can inspect records after the dispatch has
// returned.
struct Collector : lang::log::Listener {
    std::vector<lang::log::Record> records;
    void onLog(const lang::log::Record& r) override { records.push_back(r); }
};

// Registers a collector for one test.
struct Collecting {
    Collector collector;
    Collecting() { lang::log::addLogListener(&collector); }
    // The destructor body runs before the member is destroyed, so the listener is out of the set
    // while it still exists.
    ~Collecting() { lang::log::removeLogListener(&collector); }
    // Needs at least one record. The reference is valid until the next record is stored, which may
    // move the vector's contents.
    const lang::log::Record& last() const { return collector.records.back(); }
};

// Passes variable arguments on as a va_list, the form logv() takes. The attribute has the compiler
// check the arguments against the format, as it does for printf.
void callLogv(const char* format, ...) __attribute__((format(printf, 1, 2)));
void callLogv(const char* format, ...) {
    va_list args;
    va_start(args, format);
    lang::log::logv("V", "file", "fn", 7, lang::log::DEBUG, format, args);
    va_end(args);
}

}  // namespace

TEST(Log, WithoutListenerNothingIsFormatted) {
    // Fails if an earlier test left a listener behind, which would make the check below
    // meaningless.
    ASSERT_EQ(0u, lang::log::detail::bufferSize());
    // %n is written only by a formatting run, so it shows whether one happened.
    int written = -1;
    lang::log::log("T", "f", "fn", 1, lang::log::INFO, "abc%n", &written);
    EXPECT_EQ(-1, written);

    Collecting c;
    lang::log::log("T", "f", "fn", 1, lang::log::INFO, "abc%n", &written);
    // %n stores the number of characters produced before it, 3 for "abc".
    EXPECT_EQ(3, written);
}

TEST(Log, RecordCarriesCallSite) {
    Collecting c;
    // Whole seconds scaled to milliseconds, so up to 999 ms behind the real time; the checks below
    // leave 2 to 3 seconds of slack.
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr)) * 1000;
    lang::log::log("Net", "net/Client", "connect", 42, lang::log::WARNING, "%s %d", "retry", 3);
    const lang::log::Record& r = c.last();
    EXPECT_EQ("Net", r.tag);
    EXPECT_STREQ("net/Client", r.file);
    EXPECT_STREQ("connect", r.function);
    EXPECT_EQ(42, r.line);
    EXPECT_EQ(lang::log::WARNING, r.level);
    EXPECT_EQ("retry 3", r.message);
    // Milliseconds since 1970, anchored with whole-second precision.
    EXPECT_GE(r.timestamp + 2000, before);
    EXPECT_LE(r.timestamp, before + 3000);
}

// The buffer starts at 512 bytes and grows to the exact need, terminator included: 600 characters
// make it 601. A message of 550 fits and leaves the size alone, and 700 raises it to 701.
TEST(Log, SharedBufferGrowsToLongestMessageAndIsFreshAfterRestart) {
    {
        Collecting c;
        EXPECT_EQ(512u, lang::log::detail::bufferSize());
        const std::string long600(600, 'x');
        lang::log::log("", "f", "fn", 1, 3, "%s", long600.c_str());
        EXPECT_EQ(long600, c.last().message);
        EXPECT_EQ(601u, lang::log::detail::bufferSize());
        lang::log::log("", "f", "fn", 1, 3, "%s", std::string(550, 'y').c_str());
        EXPECT_EQ(std::string(550, 'y'), c.last().message);
        EXPECT_EQ(601u, lang::log::detail::bufferSize());
        lang::log::log("", "f", "fn", 1, 3, "%s", std::string(700, 'z').c_str());
        EXPECT_EQ(701u, lang::log::detail::bufferSize());
        EXPECT_EQ(700u, c.last().message.size());
    }
    // The end of the scope removed the only listener and the grown buffer with it, so the next one
    // starts at 512 again.
    EXPECT_EQ(0u, lang::log::detail::bufferSize());
    Collecting again;
    EXPECT_EQ(512u, lang::log::detail::bufferSize());
}

// log() keeps a trailing newline while logv() takes one off.
TEST(Log, LogvDropsOneTrailingNewline) {
    Collecting c;
    lang::log::log("", "f", "fn", 1, 3, "line\n");
    EXPECT_EQ("line\n", c.last().message);
    // The newlines come from the argument, so the cut is made on the formatted text, not the
    // format: "line\n\n" becomes "line\n".
    callLogv("line%s", "\n\n");
    EXPECT_EQ("line\n", c.last().message);
    EXPECT_EQ("V", c.last().tag);
    callLogv("plain");
    EXPECT_EQ("plain", c.last().message);
}

// The printf family reports a failed conversion with a negative count instead of a length. The
// record is still delivered, with a fixed text as its message.
TEST(Log, EncodingErrorBecomesMessage) {
    Collecting c;
    // In the C locale a non-ASCII wide character cannot be converted.
    lang::log::log("", "f", "fn", 1, 3, "%ls", L"\u00e9");
    EXPECT_EQ("encoding error", c.last().message);
}

TEST(Log, ListenersAreSetLike) {
    Collector a, b;
    lang::log::addLogListener(&a);
    lang::log::addLogListener(&a);
    lang::log::addLogListener(&b);
    lang::log::log("", "f", "fn", 1, 3, "once");
    EXPECT_EQ(1u, a.records.size());
    EXPECT_EQ(1u, b.records.size());
    // One removal is enough although the listener was added twice.
    lang::log::removeLogListener(&a);
    EXPECT_EQ(512u, lang::log::detail::bufferSize());  // b still keeps logging on
    lang::log::log("", "f", "fn", 1, 3, "twice");
    EXPECT_EQ(1u, a.records.size());
    EXPECT_EQ(2u, b.records.size());
    lang::log::removeLogListener(&b);
    EXPECT_EQ(0u, lang::log::detail::bufferSize());
}

TEST(Log, LevelNames) {
    const char* expected[] = {"UNKNOWN", "AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE", "UNKNOWN"};
    // Levels start at -1, so the index is shifted by one: level 0 is expected[1], "AUDIT". Both
    // ends of the table lie outside the valid range and give "UNKNOWN".
    for (int level = -1; level <= 6; ++level) EXPECT_STREQ(expected[level + 1], lang::log::logLevelName(level));
    EXPECT_STREQ("UNKNOWN", lang::log::logLevelName(1000));
}

namespace {

struct AnalyticsCollector : lang::analytics::Listener {
    std::vector<lang::analytics::Record> received;
    int stored = 0;
    void onAnalyticsEvent(const lang::analytics::Record& r) override { received.push_back(r); }
    // Counted separately to show that analyticsEvent() does not go through this callback.
    void storeAnalyticsEvent(const lang::analytics::Record&) override { ++stored; }
};

}  // namespace

TEST(Analytics, DispatchesToRegisteredListenersOnly) {
    AnalyticsCollector a;
    // Sent with no listener registered; it is dropped, not held for the one added next.
    lang::analytics::analyticsEvent("before", {{"k", "v"}});
    lang::analytics::addAnalyticsListener(&a);
    lang::analytics::addAnalyticsListener(&a);
    lang::analytics::analyticsEvent("level_up", {{"level", "3"}, {"mode", "hard"}});
    lang::analytics::removeAnalyticsListener(&a);
    lang::analytics::analyticsEvent("after", {});
    ASSERT_EQ(1u, a.received.size());
    EXPECT_EQ("level_up", a.received[0].name);
    EXPECT_EQ((std::map<std::string, std::string>{{"level", "3"}, {"mode", "hard"}}), a.received[0].params);
    EXPECT_GT(a.received[0].timestamp, 1000000000000u);  // after 2001: milliseconds since 1970
    EXPECT_EQ(0, a.stored);
}

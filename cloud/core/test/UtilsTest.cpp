// The cloud log entry and the small utilities: encoding, numbers, UTC offset,
// variants and their JSON form, the cloud clock, the registry section.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include <core/CloudRegistry.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <core/SdkVersion.h>
#include <core/TimeMillis.h>
#include <core/Utils.h>
#include <core/test/CloudLogCapture.h>
#include <core/test/EngineLogCapture.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <util/RegistryAccessor.h>

namespace {

using qvs::Utils;
using qvs::Variant;

TEST(CloudUtils, UrlEncodeKeepsOnlyTheUnreservedSet) {
    const struct {
        // std::string rather than a C string, so that the input with a single zero byte keeps its
        // length of 1 and is encoded as %00.
        std::string in, out;
    } cases[] = {
        {"a b/c~", "a%20b%2Fc~"}, {"", ""}, {"\n", "%0A"}, {"-_.~", "-_.~"}, {"*+!", "%2A%2B%21"},
        {"\xC3\xA9", "%C3%A9"},   {std::string("\0", 1), "%00"}, {"Az09", "Az09"},
    };
    // Encoding goes byte by byte: the two UTF-8 bytes C3 A9 of one letter become two escapes, with
    // upper-case hex digits.
    for (const auto& c : cases) EXPECT_EQ(c.out, Utils::urlEncode(c.in)) << c.in;
}

TEST(CloudUtils, NumberAndFlagTexts) {
    // The largest 64-bit value would come out as -1 if it passed through a signed type.
    EXPECT_EQ("18446744073709551615", Utils::toString(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ("0", Utils::toString(0));
    EXPECT_EQ("false", Utils::boolToString(false));
    EXPECT_EQ("true", Utils::boolToString(true));
    EXPECT_EQ("4.5.2.0", qvs::SDK_VERSION.text);
    // The first pair gets no separator because the text is empty, the second gets "&". Key and
    // value are both encoded: "b c" becomes b%20c and "d&" becomes d%26.
    EXPECT_EQ("a=1&b%20c=d%26", Utils::appendQueryPair(Utils::appendQueryPair("", {"a", "1"}), {"b c", "d&"}));
}

// Local standard time: daylight saving is taken out of the offset.
TEST(CloudUtils, UtcOffsetOfLocalStandardTime) {
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string previous = saved ? saved : "";
    const struct {
        // POSIX zone texts count hours west of Greenwich, the opposite sign of the result: EST5
        // gives -5 * 3600 = -18000 and CET-1 gives 3600.
        const char* zone;
        double when;  // seconds since 1970
        const char* offset;
    } cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0", 1767225600.0, "-18000"},      // New Year: standard time
        {"EST5EDT,M3.2.0,M11.1.0", 1783000000.0, "-18000"},      // July: saving taken out
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1783000000.0, "3600"},    // two hours east in summer
        {"UTC0", 1783000000.0, "0"},
    };
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the new TZ value before the offset is computed.
        tzset();
        // Pins the current time to the case's instant, so the result does not depend on the season
        // in which the test runs.
        lang::clock::ManualWallClock wall(c.when);
        EXPECT_EQ(c.offset, Utils::getUtcOffsetString()) << c.zone;
    }
    // An unset TZ and an empty one mean different things, so a variable that was not there is
    // removed, not set to empty text.
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(CloudUtils, VariantGettersRefuseOtherTypes) {
    EXPECT_EQ("x", Variant("x").getString());
    EXPECT_TRUE(Variant(true).getBool());
    EXPECT_EQ(-5, Variant(int64_t(-5)).getInt64());
    EXPECT_EQ(2.5, Variant(2.5).getDouble());
    const Variant values[] = {Variant(int64_t(1)), Variant("s"), Variant(false), Variant(1.0), Variant()};
    for (const Variant& v : values) {
        int refused = 0;
        // The numbers 1 to 4 merely pick a getter in the switch below.
        for (int type = 1; type <= 4; ++type) {
            try {
                switch (type) {
                case 1: v.getString(); break;
                case 2: v.getBool(); break;
                case 3: v.getInt64(); break;
                default: v.getDouble(); break;
                }
            } catch (const qvs::Exception& e) {
                EXPECT_STREQ("Invalid type for Variant", e.what());
                EXPECT_EQ(-1, e.getCode());
                ++refused;
            }
        }
        // A value with a type is accepted by its own getter and refused by the other three, even
        // between int64 and double. An empty Variant is refused by all four.
        EXPECT_EQ(v.getType() == Variant::NONE ? 4 : 3, refused) << v.getType();
    }
}

TEST(CloudUtils, VariantMapToJsonSkipsUnknownTypesWithOneLine) {
    cloudtest::CloudLogCapture log;
    // std::map sorts by key, which fixes both the order of the JSON members and the order of the
    // log lines.
    const std::map<std::string, Variant> map = {{"a", Variant("t")},       {"b", Variant(true)},
                                                {"c", Variant(int64_t(7))}, {"d", Variant(-2.75)},
                                                {"none", Variant()},        {"odd", Variant::ofType(9)}};
    const util::JSON json = Utils::variantMapToJson(map);
    EXPECT_EQ("{\"a\":\"t\",\"b\":true,\"c\":7,\"d\":-2.75}", json.toString());
    EXPECT_EQ(7.0, json["c"].asNumber().doubleValue);
    // The integer view drops the fraction towards zero: -2.75 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(-2, json["d"].asNumber().intValue);
    const auto lines = log.records();
    // One line for each skipped entry, "none" and "odd". The other four members are still
    // converted.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("JSON parse error: unsupported property value type for none", lines[0].message);
    EXPECT_EQ("Utils", lines[0].tag);
    EXPECT_STREQ("variantMapToJson", lines[0].function);
    EXPECT_EQ(lang::log::DEBUG, lines[0].level);
}

TEST(CloudLog, DroppedWithoutSinkAndNeverOnTheEngineLog) {
    iotest::LogCapture engine;
    qvs::log("Tag", "core/X", "f", 1, "hidden %d", 1);
    EXPECT_TRUE(engine.records.empty());
    cloudtest::CloudLogCapture cloud;
    qvs::log(std::string("Str"), "core/X", "g", 2, "seen %s", "here");
    // Exactly one line: the text logged before the capture existed was dropped, not kept for a
    // later sink.
    ASSERT_EQ(1u, cloud.records().size());
    EXPECT_EQ("seen here", cloud.records()[0].message);
    EXPECT_EQ("Str", cloud.records()[0].tag);
    EXPECT_TRUE(engine.records.empty());
}

// Boot-clock deltas only: setting the wall clock back does not move it.
TEST(CloudClock, UnmovedByAWallClockJump) {
    lang::clock::ManualClock boot(5'000'000'000);
    lang::clock::ManualWallClock wall;
    const uint64_t first = qvs::getTimeMillis();
    // An hour back on the wall clock against one second forward on the boot clock: the result may
    // grow by 1000 ms and nothing else.
    wall.advanceSeconds(-3600);
    boot.advanceMillis(1000);
    EXPECT_EQ(first + 1000, qvs::getTimeMillis());
}

class CloudRegistryTest : public ::testing::Test {
protected:
    // Points the app data folder at the temporary directory, so the registry file is made there.
    void SetUp() override { io::setAppDataPath(dir.path + "/"); }
    // Replaces the whole tree, which lets a test plant content that setValue does not write, such
    // as a number or an array.
    void setRoot(const std::string& json) {
        util::RegistryAccessor a;
        a.getRegistry() = util::JSON::parse(json);
    }
    std::string root() {
        util::RegistryAccessor a;
        return a.getRegistry().toString();
    }
    iotest::TempDir dir;
    iotest::FolderGuard guard;
    qvs::CloudRegistry registry;
};

TEST_F(CloudRegistryTest, StringsOnlyAndSavedAtOnce) {
    EXPECT_EQ("", registry.getValue("k"));
    registry.setValue("k", "v");
    EXPECT_EQ("v", registry.getValue("k"));
    setRoot("{\"cloud\":{\"n\":5,\"k\":\"v\"}}");
    // A number in the section reads like a missing key, and remove leaves it in place. setValue
    // does replace it with text.
    EXPECT_EQ("", registry.getValue("n"));
    registry.remove("n");
    EXPECT_EQ("{\"cloud\":{\"k\":\"v\",\"n\":5}}", root());
    registry.setValue("n", "now text");
    EXPECT_EQ("now text", registry.getValue("n"));
    registry.remove("k");
    EXPECT_EQ("{\"cloud\":{\"n\":\"now text\"}}", root());
    EXPECT_TRUE(iotest::fileExists(dir / util::RegistryAccessor::FILE_NAME));
}

// Server text kept in the registry (tokens, answers): a key or value that is not
// UTF-8 used to be written with its bytes dropped, as a duplicate key, and the
// next load moved the whole registry aside.
TEST_F(CloudRegistryTest, TextThatIsNotUTF8IsNotStored) {
    EXPECT_TRUE(registry.setValue("assets_a", "h1"));
    // Taken after one good write, so the comparison below shows that the refused writes changed
    // nothing, not even the existing key.
    const std::string before = root();
    cloudtest::EngineLogCapture log;
    // The byte ff occurs nowhere in UTF-8. The next two look well formed but are not allowed: c0
    // af is an overlong form of "/", and ed a0 80 encodes a surrogate.
    EXPECT_FALSE(registry.setValue("assets_a\xff", "h2"));
    EXPECT_FALSE(registry.setValue("token", "\xc0\xaf"));
    EXPECT_FALSE(registry.setValue("token", "\xed\xa0\x80"));
    size_t refused = 0;
    // rfind with position 0 tests whether the message starts with the text, and the true or false
    // result adds 1 or 0.
    for (const auto& r : log.records())
        refused += r.message.rfind("Registry value not stored: Text is not UTF-8", 0) == 0;
    EXPECT_EQ(3u, refused);
    EXPECT_EQ(before, root());  // read back from the file: nothing moved aside
    EXPECT_EQ("h1", registry.getValue("assets_a"));
    EXPECT_FALSE(iotest::fileExists(dir / util::RegistryAccessor::CORRUPT_FILE_NAME));
}

TEST_F(CloudRegistryTest, NonObjectSectionReadsAsMissingAndRefusesWrites) {
    setRoot("{\"cloud\":[1],\"other\":1}");
    EXPECT_EQ("", registry.getValue("k"));
    // remove returns quietly on a section of the wrong kind, while setValue throws because it has
    // nowhere to put the key.
    registry.remove("k");
    EXPECT_THROW(registry.setValue("k", "v"), util::JSON::BadType);
    // Neither the array nor its neighbour was touched, so a caller that catches the exception
    // still has the old registry.
    EXPECT_EQ("{\"cloud\":[1],\"other\":1}", root());
}

}  // namespace

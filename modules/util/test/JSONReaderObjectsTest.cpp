// The reader's handling of object members at scale: duplicate keys found in keys
// that ascend, in small unordered objects and in large ones, members coming out
// sorted, object storage sized to its members, and parses after a failed one
// starting clean.
#include <util/JSON.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using util::JSON;

namespace {

std::string key(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "k%04d", i);
    return text;
}

// {"k...":i, ...} with count members, ascending or descending, and optionally the
// key of member dupOf repeated at the end with the value 99999.
std::string object(int count, bool ascending, int dupOf = -1) {
    std::string text = "{";
    for (int n = 0; n < count; ++n) {
        const int i = ascending ? n : count - 1 - n;
        text += (n ? ",\"" : "\"") + key(i) + "\":" + std::to_string(i);
    }
    if (dupOf >= 0) text += ",\"" + key(dupOf) + "\":99999";
    return text + "}";
}

}  // namespace

TEST(JSONReaderObjects, DuplicateKeysAreFoundInEveryOrderAndSize) {
    // 3 members: binary search or a scan; 23..25: around the switch from scanning to
    // the index; 300: the index, grown past its first size.
    for (int count : {3, 23, 24, 25, 300}) {
        for (bool ascending : {true, false}) {
            for (int dupOf : {0, count / 2, count - 1}) {
                SCOPED_TRACE(testing::Message() << count << (ascending ? " ascending" : " descending") << " dup "
                                                << dupOf);
                try {
                    JSON::parse(object(count, ascending, dupOf));
                    ADD_FAILURE() << "no error";
                } catch (const JSON::ParseError& e) {
                    EXPECT_EQ(e.reason(), "Duplicate key in JSON object");
                    EXPECT_EQ(e.excerpt(), "99999}");
                }
            }
            const JSON doc = JSON::parse(object(count, ascending));
            ASSERT_EQ(doc.size(), static_cast<size_t>(count));
            const JSON::Object& members = doc.asObject();
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(members[static_cast<size_t>(i)].first, key(i));
                EXPECT_EQ(members[static_cast<size_t>(i)].second.asNumber().intValue, i);
            }
        }
    }
}

TEST(JSONReaderObjects, KeysComparedAsUnsignedBytes) {
    // Keys sharing a first byte, an empty key and a byte above 127 sort as
    // std::string orders them.
    const JSON doc = JSON::parse("{\"ab\":1,\"\xC3\xA9\":2,\"a\":3,\"\":4,\"abc\":5,\"b\":6}");
    std::string order;
    for (const JSON::Member& m : doc.asObject()) order += "[" + m.first + "]";
    EXPECT_EQ(order, "[][a][ab][abc][b][\xC3\xA9]");
}

TEST(JSONReaderObjects, StorageFitsEachObject) {
    // A small object after a large unordered one at the same depth does not keep
    // the large one's storage.
    const JSON doc = JSON::parse("[" + object(300, false) + ",{\"a\":1},{\"b\":[1,2]}]");
    EXPECT_EQ(doc[size_t(0)].size(), 300u);
    EXPECT_LE(doc[size_t(1)].asObject().capacity(), 4u);
    EXPECT_LE(doc[size_t(2)].asObject().capacity(), 4u);
    EXPECT_EQ(doc[size_t(2)]["b"].asArray().capacity(), 2u);
}

TEST(JSONReaderObjects, ParseAfterAFailureStartsClean) {
    // Fails with members and a key pending at several depths.
    EXPECT_THROW(JSON::parse("{\"z\":{\"y\":[{\"x\":1,\"w\":2,\"x\":3}]}}"), JSON::ParseError);
    EXPECT_THROW(JSON::parse("{\"z\":{\"y\":{\"q\":1,\"p\":}}}"), JSON::ParseError);
    const JSON doc = JSON::parse("{\"b\":{\"d\":1,\"c\":2},\"a\":[]}");
    EXPECT_EQ(doc.toString(), "{\"a\":[],\"b\":{\"c\":2,\"d\":1}}");
}

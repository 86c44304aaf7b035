// The reader's handling of object members at scale: duplicate keys found in keys
// that ascend, in small unordered objects and in large ones, in objects that repeat
// the keys of earlier ones, members coming out sorted, object storage sized to its
// members, and parses after a failed one starting clean.
#include <util/JSON.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

TEST(JSONReaderObjects, FirstErrorInTheTextWinsInLargeUnorderedObjects) {
    // Duplicates in a large unordered object are only found when its members are
    // sorted; an error met before that must still give way to a duplicate that
    // comes earlier in the text, and not to one that comes later.
    std::string open = object(300, false);
    open.pop_back();
    struct Case {
        std::string text;
        const char* reason;
        const char* excerpt;
    };
    const Case cases[] = {
        {open + ",\"k0005\":7,\"zz\":}", "Duplicate key in JSON object", "7,\"zz\":}"},
        {open + ",\"zz\":tru,\"k0005\":7}", "Unknown identifier", "tru,\"k0005\":7}"},
        {open + ",\"k0005\":[1,x]}", "Duplicate key in JSON object", "[1,x]}"},
        // Two open objects: the outer duplicate comes first.
        {open + ",\"k0005\":7,\"in\":" + object(300, false, 3) + "}", "Duplicate key in JSON object", "7,\"in\":{"},
        // The inner duplicate comes first; the outer one would only be found later.
        {open + ",\"in\":" + object(300, false, 3) + ",\"k0005\":7}", "Duplicate key in JSON object", "99999},"},
        // A key still waiting for its value is no duplicate yet.
        {open + ",\"k0005\":]", "Unexpected closing brace", "]"},
        // An unclosed root is reported in place of either.
        {open + ",\"k0005\":7", "Unexpected EOF", "EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(c.text.size() - 40));
        try {
            JSON::parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const JSON::ParseError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.excerpt().substr(0, std::string(c.excerpt).size()), c.excerpt);
        }
    }
}

TEST(JSONReaderObjects, ObjectsRepeatingEarlierKeysAreCheckedAndSorted) {
    // Arrays of objects whose keys come from a few permutations of a small set,
    // often the same ones as a sibling's (or as in an earlier parse), sometimes
    // with a key fewer or more or one repeated, bare or as the values of one or
    // two keys of a wrapping object (so that shapes sharing a first key come under
    // different keys, and one key holds several shapes); compared with std::map
    // and with where the first repeated key's value starts.
    const std::string pool[] = {"b", "a", "c", "x", "spriteSourceSize", "sourceSize", "w", ""};
    const std::vector<std::vector<int>> shapes = {{0, 1, 2}, {3, 6, 0}, {4, 5, 1, 0}, {7, 2, 1},
                                                  {1, 2},    {3, 6},    {3, 6, 0, 1}, {0, 2}};
    const std::string wrapperKeys[] = {"in", "frame", "pivot", ""};
    std::mt19937 random(7);
    int value = 0;
    for (int round = 0; round < 600; ++round) {
        std::string text = "[";
        int firstDuplicate = -1;
        // An object's text, its expected members noted.
        const auto makeObject = [&](std::map<std::string, int>& members) {
            std::vector<int> keys = shapes[random() % shapes.size()];
            switch (random() % 8) {
                case 0: keys.pop_back(); break;
                case 1: keys.push_back(static_cast<int>(random() % 8)); break;
                case 2: std::swap(keys[0], keys[1]); break;
                default: break;
            }
            std::string object = "{";
            for (size_t k = 0; k < keys.size(); ++k) {
                const std::string& key = pool[keys[k]];
                ++value;
                if (members.count(key) && firstDuplicate < 0) firstDuplicate = value;
                members.emplace(key, value);
                object += (k ? ",\"" : "\"") + key + "\":" + std::to_string(value);
            }
            return object + "}";
        };
        // Per element of the array: its objects, each with the wrapper's key it
        // is the value of (none for a bare object).
        struct Placed {
            std::optional<std::string> wrapperKey;
            std::map<std::string, int> members;
        };
        std::vector<std::vector<Placed>> expected;
        const int elements = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < elements; ++e) {
            text += e ? "," : "";
            expected.emplace_back();
            const unsigned form = random() % 3;
            if (form == 0) {
                expected.back().push_back(Placed{std::nullopt, {}});
                text += makeObject(expected.back().back().members);
                continue;
            }
            const size_t first = random() % 4, second = (first + 1 + random() % 3) % 4;
            text += "{";
            for (size_t w = 0; w < form; ++w) {
                const std::string& k = wrapperKeys[w == 0 ? first : second];
                expected.back().push_back(Placed{k, {}});
                text += (w ? ",\"" : "\"") + k + "\":" + makeObject(expected.back().back().members);
            }
            text += "}";
        }
        text += "]";
        SCOPED_TRACE(text);
        if (firstDuplicate >= 0) {
            try {
                JSON::parse(text);
                ADD_FAILURE() << "no error";
            } catch (const JSON::ParseError& e) {
                EXPECT_EQ(e.reason(), "Duplicate key in JSON object");
                EXPECT_EQ(e.excerpt().substr(0, e.excerpt().find_first_not_of("0123456789")),
                          std::to_string(firstDuplicate));
            }
            continue;
        }
        const JSON doc = JSON::parse(text);
        ASSERT_EQ(doc.size(), expected.size());
        for (size_t e = 0; e < expected.size(); ++e) {
            for (const Placed& placed : expected[e]) {
                const JSON& object = placed.wrapperKey ? doc[e][*placed.wrapperKey] : doc[e];
                ASSERT_EQ(object.size(), placed.members.size());
                EXPECT_EQ(object.asObject().capacity(), placed.members.size());
                size_t i = 0;
                for (const auto& member : placed.members) {
                    EXPECT_EQ(object.asObject()[i].first, member.first);
                    EXPECT_EQ(object.asObject()[i].second.asNumber().intValue, member.second);
                    ++i;
                }
            }
        }
    }
}

TEST(JSONReaderObjects, KeysOneByteAwayFromAnEarlierObjectsAreNotTakenForThem) {
    // After {A, B}, an object {A', B} where A' differs from A in one byte, at the
    // start, the middle or the end, for keys of every length up to a few words:
    // A < B < A', so A' taken for A would come out first. Each case has keys of
    // its own, so that no earlier case's object can stand in for A.
    for (size_t size = 1; size <= 20; ++size) {
        const size_t places[] = {0, size / 2, size - 1};
        for (size_t c = 0; c < 3; ++c) {
            const size_t at = places[c];
            std::string a(size, static_cast<char>('c' + 3 * c)), b = a, other = a;
            b[at] = static_cast<char>(a[at] + 1);
            other[at] = 'z';
            const std::string text =
                "[{\"" + a + "\":1,\"" + b + "\":2},{\"" + other + "\":3,\"" + b + "\":4}]";
            SCOPED_TRACE(text);
            const JSON doc = JSON::parse(text);
            const JSON::Object& second = doc[size_t(1)].asObject();
            ASSERT_EQ(second.size(), 2u);
            EXPECT_EQ(second[0].first, b);
            EXPECT_EQ(second[1].first, other);
            EXPECT_EQ(second[1].second.asNumber().intValue, 3);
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

namespace {

// Parses the keys in a fixed shuffle (so that the object needs sorting) and checks
// the members' order and every lookup against std::string's.
void expectSortedAsStdString(const std::vector<std::string>& keys) {
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = (i * 7 + 3) % order.size();
    std::string text = "{";
    for (size_t n = 0; n < order.size(); ++n) {
        std::string escaped;
        for (char c : keys[order[n]]) escaped += c == '\0' ? std::string("\\u0000") : std::string(1, c);
        text += (n ? ",\"" : "\"") + escaped + "\":" + std::to_string(order[n]);
    }
    const JSON doc = JSON::parse(text + "}");
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(doc.size(), sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(doc.asObject()[i].first, sorted[i]) << i;
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(doc.getInt(keys[i]), static_cast<int>(i)) << keys[i];
    EXPECT_FALSE(doc.has("sprites/hero_00"));
    EXPECT_FALSE(doc.has("sprites/hero_000aaaaaaac"));
}

}  // namespace

TEST(JSONReaderObjects, LongKeysSortAndLookUpAsStdString) {
    // Keys sharing 8- and 16-byte prefixes, differing inside and at the edges of
    // eight-byte words, in bytes above 127 and in NULs, and prefixes of each other.
    // The second set shares one prefix throughout, the first key included, and
    // differs only past it, up to and beyond 16 bytes further on.
    const std::string tails[] = {"", "a", "b", "\xC3\xA9", "\x7F", std::string("\0", 1), "aaaaaaaa", "aaaaaaab",
                                 "aaaaaaa\xFF", "baaaaaaaaaaaaaaa", std::string("a\0", 2),
                                 std::string("aaaaaaaa\0", 9), "aaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaab",
                                 std::string("aaaaaaaaaaaaaaaa\0", 17)};
    for (const std::vector<std::string>& stems :
         {std::vector<std::string>{"", "sprites/", "sprites/hero_000", "abcdefghijklmnopqrstuvwx"},
          std::vector<std::string>{"sprites/", "sprites/hero_000", "sprites/hero_000a"}}) {
        std::vector<std::string> keys;
        for (const std::string& stem : stems)
            for (const std::string& tail : tails)
                if (!(stem + tail).empty() && std::find(keys.begin(), keys.end(), stem + tail) == keys.end())
                    keys.push_back(stem + tail);
        SCOPED_TRACE(stems.front());
        expectSortedAsStdString(keys);
    }
}

TEST(JSONReaderObjects, EscapedKeysAreComparedDecoded) {
    EXPECT_EQ(JSON::parse("{\"\\u0062\":1,\"a\":2,\"c\\n\":3}").toString(), "{\"a\":2,\"b\":1,\"c\\n\":3}");
    for (const char* text : {"{\"b\":1,\"\\u0062\":2}", "{\"\\u0062\":1,\"a\":0,\"b\":2}"}) {
        SCOPED_TRACE(text);
        try {
            JSON::parse(text);
            ADD_FAILURE() << "no error";
        } catch (const JSON::ParseError& e) {
            EXPECT_EQ(e.reason(), "Duplicate key in JSON object");
            EXPECT_EQ(e.excerpt(), "2}");
        }
    }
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

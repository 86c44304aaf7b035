// util::JSON values: construction rules, sorted members, lookups and their
// exceptions, exchange on move, traversal order.
#include <util/JSON.h>

#include <util/detail/JsonVisitor.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using util::JSON;

namespace {

// Values are built, changed and read in memory, without parsing text, and checked through getters,
// toString, equality and a visitor. keysOf returns an object's keys in stored order, so comparing
// it with a sorted list checks order and uniqueness together. messageOf turns a thrown
// JSONException into its text. Constness matters throughout: operator[] on a mutable value may
// create members or elements, while on a const one it throws for what is absent.
std::vector<std::string> keysOf(const JSON& object) {
    std::vector<std::string> keys;
    for (const JSON::Member& m : object.asObject()) keys.push_back(m.first);
    return keys;
}

// The text is copied into the returned string before the exception object goes away. A call that
// does not throw yields a marker that matches no expected message. Exceptions outside the
// JSONException family pass through and fail the test.
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const JSON::JSONException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(JSONValue, TypesAndEmptyValues) {
    EXPECT_EQ(JSON().type(), JSON::Type::Null);
    EXPECT_EQ(JSON(JSON::Type::Bool).asBool(), false);
    EXPECT_EQ(JSON(JSON::Type::Number).asNumber().intValue, 0);
    EXPECT_EQ(JSON(JSON::Type::String).asString(), "");
    EXPECT_EQ(JSON(JSON::Type::Array).size(), 0u);
    EXPECT_EQ(JSON(JSON::Type::Object).type(), JSON::Type::Object);
    // A Type value that names no kind falls back to Null instead of throwing.
    EXPECT_EQ(JSON(static_cast<JSON::Type>(7)).type(), JSON::Type::Null);
    // A char pointer converts to bool by a built-in conversion, which overload resolution prefers
    // to building a std::string, so literals need care to become strings.
    EXPECT_EQ(JSON("text").type(), JSON::Type::String);  // not a Bool
    EXPECT_EQ(JSON(true).type(), JSON::Type::Bool);
}

// Doubles are cut toward zero and held to the int64 range, so 1e300 gives INT64_MAX, and NaN gives
// 0. The largest uint64 also stops at INT64_MAX, while its double keeps the magnitude. A Number
// passed in whole keeps both fields as given, even when they disagree, as with 7 and 9.5.
TEST(JSONValue, NumbersCarryBothFields) {
    struct Case {
        JSON value;
        int64_t i;
        double d;
    } cases[] = {
        {JSON(4294967301LL), 4294967301LL, 4294967301.0},
        {JSON(-2.75), -2, -2.75},
        {JSON(2.75), 2, 2.75},
        {JSON(1e300), INT64_MAX, 1e300},
        {JSON(-1e300), INT64_MIN, -1e300},
        {JSON(std::numeric_limits<double>::quiet_NaN()), 0, 0},
        {JSON(uint64_t(18446744073709551615ULL)), INT64_MAX, 18446744073709551615.0},
        {JSON(JSON::Number{7, 9.5}), 7, 9.5},
    };
    for (const Case& c : cases) {
        const JSON::Number& n = c.value.asNumber();
        EXPECT_EQ(n.intValue, c.i);
        // NaN is unequal even to itself, so for that row the integer check is the one that counts.
        if (std::isnan(n.doubleValue)) continue;
        EXPECT_EQ(n.doubleValue, c.d);
    }
}

TEST(JSONValue, MembersStaySortedAndUnique) {
    JSON o;
    o["b"] = JSON(1);
    o["a"] = JSON(2);
    o["ab"] = JSON(3);
    // Assigning to an existing key replaces its value, so "b" ends as 4 and the object still has
    // three members.
    o["b"] = JSON(4);
    EXPECT_EQ(keysOf(o), (std::vector<std::string>{"a", "ab", "b"}));
    EXPECT_EQ(o.getInt("b"), 4);
    EXPECT_EQ(o.toString(), "{\"a\":2,\"ab\":3,\"b\":4}");

    // Keys compare as unsigned bytes, shorter first on a tie.
    JSON bytes;
    // The first byte, 0xC3, is 195 unsigned and sorts after "z" at 122. As a signed char it would
    // be negative and come first.
    bytes["\xC3\xA9"] = JSON();
    bytes["z"] = JSON();
    bytes["zz"] = JSON();
    EXPECT_EQ(keysOf(bytes), (std::vector<std::string>{"z", "zz", "\xC3\xA9"}));

    const JSON fromMap(std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}});
    EXPECT_EQ(keysOf(fromMap), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fromMap.getString("a"), "1");
    // Text from the map stays a String even when it looks like a number.
    EXPECT_EQ(fromMap["b"].type(), JSON::Type::String);
}

TEST(JSONValue, LookupsAtEverySize) {
    // Small objects are searched differently from large ones; at every size each
    // member is found, and keys of a member's length or a prefix of it are not.
    for (size_t count : {0, 1, 2, 7, 8, 9, 10, 40}) {
        SCOPED_TRACE(testing::Message() << count << " members");
        JSON object(JSON::Type::Object);
        // Starting at 10 keeps the suffix at two digits up to 49, so the keys have five bytes each
        // and are added in ascending order.
        for (size_t i = 0; i < count; ++i) object["key" + std::to_string(10 + i)] = static_cast<int>(i);
        ASSERT_EQ(object.size(), count);
        for (size_t i = 0; i < count; ++i) {
            const std::string key = "key" + std::to_string(10 + i);
            ASSERT_TRUE(object.has(key)) << key;
            EXPECT_EQ(object.getInt(key), static_cast<int>(i));
        }
        // These cover the empty key, shorter prefixes, a key past the last one, a same-length key
        // differing in the middle, and "key100", which extends the member "key10".
        for (const char* absent : {"", "k", "key", "key1", "key99", "kez10", "key100"}) {
            EXPECT_FALSE(object.has(absent)) << absent;
            EXPECT_EQ(object.tryGet(absent), nullptr) << absent;
        }
    }
}

TEST(JSONValue, MutableOperatorsCreate) {
    JSON null;
    // Access by key turns a Null into an object and adds the member as Null, even though nothing
    // is assigned to it.
    JSON& member = null["k"];
    EXPECT_EQ(null.type(), JSON::Type::Object);
    EXPECT_EQ(null.size(), 1u);
    EXPECT_TRUE(member.isNull());

    JSON array(JSON::Type::Array);
    // Writing at index 3 of an empty array grows it to four elements, with Null in 0 to 2.
    array[3] = JSON("x");
    ASSERT_EQ(array.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(array[i].isNull());

    JSON fromNull;
    // On a Null the kind of subscript decides the type: an index makes an array, a key an object.
    fromNull[1] = JSON(true);
    EXPECT_EQ(fromNull.type(), JSON::Type::Array);
    EXPECT_EQ(fromNull.size(), 2u);
}

TEST(JSONValue, FailuresAndTheirMessages) {
    JSON number(5);
    // Unlike a Null, a Number is not turned into a container by a subscript; even the mutable
    // operator throws.
    EXPECT_EQ(messageOf([&] { number["k"]; }), "Expected type: Object, got: Number");
    EXPECT_EQ(messageOf([&] { number[size_t(0)]; }), "Expected type: Array, got: Number");
    EXPECT_EQ(messageOf([&] { number.checkType(static_cast<JSON::Type>(9)); }), "Expected type: (invalid), got: Number");

    // Being const selects the lookup that throws; a mutable object would gain the member "missing"
    // instead.
    const JSON empty(JSON::Type::Object);
    EXPECT_EQ(messageOf([&] { empty.get("missing"); }), "Key \"missing\" not found");
    EXPECT_THROW(empty.at("missing"), JSON::KeyNotFound);
    EXPECT_THROW(empty["missing"], JSON::KeyNotFound);
    EXPECT_EQ(empty.tryGet("missing"), nullptr);
    EXPECT_FALSE(empty.has("missing"));

    const JSON nullValue;
    // The type is checked before the key, so a Null gives BadType rather than KeyNotFound.
    EXPECT_THROW(nullValue.get("k"), JSON::BadType);

    JSON pair(JSON::Type::Array);
    pair[1] = JSON(1);
    // The const reference is needed for the bounds error, since index 2 through pair itself would
    // grow the array to three elements.
    const JSON& constPair = pair;
    EXPECT_EQ(messageOf([&] { constPair[2]; }), "Index 2 out of bounds, size: 2");
    // Asking an array for a key is answered with false, not with an exception.
    EXPECT_FALSE(pair.has("0"));

    JSON o;
    o["s"] = JSON("text");
    EXPECT_EQ(messageOf([&] { o.getInt("s"); }), "Expected type: Number, got: String");
    EXPECT_EQ(o.size(), 1u);  // a throwing getter changes nothing
}

TEST(JSONValue, KeyedAccessors) {
    JSON o;
    o["big"] = JSON(int64_t(4294967301LL));
    o["flag"] = JSON(true);
    o["list"] = JSON(JSON::Array{JSON(1), JSON(2)});
    o["name"] = JSON("n");
    o["sub"] = JSON(JSON::Type::Object);
    o["half"] = JSON(0.5);

    // getInt keeps the low 32 bits: 4294967301 is 2^32 + 5, so the result is 5. getInt64 returns
    // the whole value.
    EXPECT_EQ(o.getInt("big"), 5);
    EXPECT_EQ(o.getInt64("big"), 4294967301LL);
    EXPECT_TRUE(o.getBool("flag"));
    EXPECT_EQ(o.getArray("list").size(), 2u);
    EXPECT_EQ(o.getString("name"), "n");

    // This must be an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(o.tryGetString("name"), nullptr);
    EXPECT_EQ(*o.tryGetString("name"), "n");
    // A member of the wrong type gives the same null result as an absent one, so a caller cannot
    // tell them apart this way.
    EXPECT_EQ(o.tryGetString("flag"), nullptr);
    EXPECT_NE(o.tryGetObject("sub"), nullptr);
    EXPECT_EQ(o.tryGetObject("list"), nullptr);
    EXPECT_NE(o.tryGetArray("list"), nullptr);
    EXPECT_EQ(o.tryGetArray("absent"), nullptr);
    EXPECT_EQ(o.tryGetDouble("half"), 0.5);
    EXPECT_FALSE(o.tryGetDouble("name").has_value());
    // The value asked is not an object at all, and the result is still empty rather than an
    // exception.
    EXPECT_FALSE(JSON(3).tryGetDouble("x").has_value());
}

TEST(JSONValue, RemoveKeepsOrder) {
    JSON o;
    o["a"] = JSON(1);
    o["b"] = JSON(2);
    o["c"] = JSON(3);
    EXPECT_FALSE(o.remove("x"));
    EXPECT_EQ(o.size(), 3u);
    EXPECT_TRUE(o.remove("b"));
    EXPECT_EQ(keysOf(o), (std::vector<std::string>{"a", "c"}));
    JSON null;
    // Removing from a Null throws; it does not become an empty object as it would on mutable
    // access by key.
    EXPECT_THROW(null.remove("a"), JSON::BadType);
}

// Exchange between every pairing that takes a different path: two scalars, a
// scalar and an owner, two owners of one type, owners of two types.
TEST(JSONValue, SwapExchangesEveryPairOfTypes) {
    // The two strings differ in length so that one normally fits std::string's inline buffer and
    // the other needs heap storage.
    const JSON samples[] = {JSON(), JSON(true), JSON(-2.75), JSON("a string longer than sixteen bytes"),
                            JSON("short"), JSON(JSON::Array{JSON(1), JSON("x")}),
                            JSON(JSON::Object{{"k", JSON(false)}}), JSON(JSON::Object{})};
    for (const JSON& left : samples) {
        for (const JSON& right : samples) {
            // Copies are exchanged so that the samples stay intact as the expected values for all
            // 64 pairings.
            JSON a(left), b(right);
            a.swap(b);
            EXPECT_EQ(a, right) << left.toString() << " <-> " << right.toString();
            EXPECT_EQ(b, left) << left.toString() << " <-> " << right.toString();
            // Move assignment exchanges too, so it undoes the swap: a holds left again and b holds
            // right.
            a = std::move(b);
            EXPECT_EQ(a, left);
            EXPECT_EQ(b, right);
        }
        JSON self(left);
        // Both sides are one object here, so an exchange that cleared its target first would lose
        // the value.
        self.swap(self);
        EXPECT_EQ(self, left);
    }
    JSON number(JSON::Number{7, 7.5});
    JSON moved(std::move(number));
    EXPECT_EQ(moved.asNumber().intValue, 7);
    EXPECT_EQ(moved.asNumber().doubleValue, 7.5);
    EXPECT_EQ(number.asNumber().intValue, 7);  // a Number keeps its value when moved from
}

TEST(JSONValue, MoveExchangesAndCopyIsDeep) {
    JSON a(JSON::Array{JSON(1)});
    JSON b("text");
    // b receives a's old array and is not left empty, so that array lives on until b is destroyed
    // or changed.
    a = std::move(b);
    EXPECT_EQ(a.asString(), "text");
    ASSERT_EQ(b.type(), JSON::Type::Array);
    EXPECT_EQ(b.size(), 1u);

    JSON source("moved");
    // Move construction has no old value to hand back: the source stays a String but becomes
    // empty.
    JSON taken(std::move(source));
    EXPECT_EQ(taken.asString(), "moved");
    EXPECT_EQ(source.type(), JSON::Type::String);
    EXPECT_EQ(source.asString(), "");

    JSON original;
    // The key makes original an object with a Null member, and the index then turns that member
    // into an array.
    original["list"][0] = JSON("x");
    JSON copy(original);
    copy["list"][0] = JSON("y");
    EXPECT_EQ(original["list"][0].asString(), "x");
    EXPECT_EQ(copy["list"][0].asString(), "y");
    copy = original;
    EXPECT_EQ(copy, original);

    JSON assigned(3);
    // Assigning a string replaces the Number, type included.
    assigned = std::string("s");
    EXPECT_EQ(assigned.asString(), "s");
}

TEST(JSONValue, AcceptVisitsDepthFirstInKeyOrder) {
    // The log joins the callbacks in call order, so one string shows nesting, sequence and the
    // overload chosen for each value.
    struct Recorder : util::detail::JsonVisitor {
        std::string log;
        void visit(const std::string& key) override { log += key + "=null;"; }
        void visit(const std::string& key, bool v) override { log += key + (v ? "=true;" : "=false;"); }
        void visit(const std::string& key, int64_t i, double d) override {
            log += key + "=" + std::to_string(i) + "/" + std::to_string(d) + ";";
        }
        void visit(const std::string& key, const std::string& v) override { log += key + "='" + v + "';"; }
        void beginObject(const std::string& key) override { log += key + "{"; }
        void endObject() override { log += "}"; }
        void beginArray(const std::string& key) override { log += key + "["; }
        void endArray() override { log += "]"; }
    } recorder;
    JSON o;
    o["z"] = JSON(2.5);
    // Index 1 leaves a Null at 0, so the array produces two visits.
    o["a"][1] = JSON(false);
    o["m"] = JSON("s");
    // Members are visited as a, m, z although they were added as z, a, m. The root and the array
    // elements arrive with an empty key. The number shows both fields, 2 and 2.500000, since
    // std::to_string prints six decimals.
    o.accept(recorder);
    EXPECT_EQ(recorder.log, "{a[=null;=false;]m='s';z=2/2.500000;}");
}

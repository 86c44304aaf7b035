// Platform objects to JSON: the stand-in serialiser's path and the fallback writer.
#include <util/JSON.h>
#include <util/PlatformObject.h>
#include <util/PlatformObjectJSON.h>

#include <gtest/gtest.h>

#include <cmath>

using util::JSON;
using util::PlatformObject;

namespace {

// Builds a new tree on each call, so a test may add to its own without touching another's. Members
// are set in the order aps, list, gone, and the fallback test's expected text depends on that
// order.
lang::Ptr<PlatformObject> payload() {
    lang::Ptr<PlatformObject> aps = PlatformObject::dictionary();
    aps->set("alert", PlatformObject::string("Say \"hi\"\n\xC3\xA9"));
    aps->set("badge", PlatformObject::integer(3));
    lang::Ptr<PlatformObject> list = PlatformObject::array();
    list->add(PlatformObject::boolean(true));
    list->add(PlatformObject::real(2.5));
    list->add(PlatformObject::null());
    lang::Ptr<PlatformObject> root = PlatformObject::dictionary();
    root->set("aps", aps);
    root->set("list", list);
    // A member set to nullptr keeps its key, and both writers give it as null.
    root->set("gone", nullptr);
    return root;
}

// Holds the serialiser off for one scope, so toJSONString takes the fallback path. The destructor
// switches it on again even when a test returns early; it sets true rather than the earlier state,
// so an inner guard would end an outer one's effect.
struct FallbackOnly {
    FallbackOnly() { util::detail::setJSONSerializationAvailable(false); }
    ~FallbackOnly() { util::detail::setJSONSerializationAvailable(true); }
};

TEST(PlatformObjectJSONTest, FallbackWriter) {
    FallbackOnly fallback;
    lang::Ptr<PlatformObject> dangling = PlatformObject::dictionary();
    dangling->set("date", PlatformObject::other("NSDate"));
    dangling->set("n", PlatformObject::integer(-7));
    lang::Ptr<PlatformObject> gap = PlatformObject::array();
    gap->add(PlatformObject::other("NSData"));
    gap->add(PlatformObject::boolean(false));

    // In the fallback, booleans come out as 1 and 0, and an object of another kind adds no text
    // while its key and commas stay: gap gives [,0].
    struct Case {
        lang::Ptr<PlatformObject> object;
        const char* expected;
    } cases[] = {
        {PlatformObject::dictionary(), "{}"},
        {PlatformObject::array(), "[]"},
        {payload(),
         "{\"aps\":{\"alert\":\"Say \\\"hi\\\"\\n\\u00E9\",\"badge\":3},\"list\":[1,2.5,null],\"gone\":null}"},
        {dangling, "{\"date\":,\"n\":-7}"},
        {gap, "[,0]"},
        {PlatformObject::string("a\"b"), "\"a\\\"b\""},
        {PlatformObject::real(0.1), "0.1"},
        {PlatformObject::other("NSDate"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, util::toJSONString(c.object.ptr()));
}

// No FallbackOnly here, so the serialiser runs. The Bool type of list[0] tells the paths apart,
// since the fallback would write 1.
TEST(PlatformObjectJSONTest, SerialiserPathIsPrettyAndReadsBack) {
    std::string text = util::toJSONString(payload().ptr());
    EXPECT_NE(std::string::npos, text.find("\n\t")) << text;
    JSON back = JSON::parse(text);
    EXPECT_EQ("Say \"hi\"\n\xC3\xA9", back["aps"]["alert"].asString());
    EXPECT_EQ(3, back["aps"]["badge"].asNumber().intValue);
    EXPECT_EQ(JSON::Type::Bool, back["list"][0].type());
    EXPECT_EQ(2.5, back["list"][1].asNumber().doubleValue);
    EXPECT_TRUE(back["list"][2].isNull());
    EXPECT_TRUE(back["gone"].isNull());
    EXPECT_EQ("[\n\t\n]", util::toJSONString(PlatformObject::array().ptr()));
}

TEST(PlatformObjectJSONTest, SerialiserRefusalGivesEmptyText) {
    lang::Ptr<PlatformObject> withDate = payload();
    // One unsupported value deep in the tree empties the whole result, not just its own place.
    withDate->valueForKey("list")->add(PlatformObject::other("NSDate"));
    lang::Ptr<PlatformObject> withNaN = PlatformObject::array();
    withNaN->add(PlatformObject::real(std::nan("")));
    lang::Ptr<PlatformObject> deep = PlatformObject::array();
    PlatformObject* level = deep.ptr();
    // Nests 600 arrays inside deep. The raw level pointer outlives next because the parent array
    // holds the child.
    for (int i = 0; i < 600; ++i) {
        lang::Ptr<PlatformObject> next = PlatformObject::array();
        level->add(next);
        level = next.ptr();
    }
    for (PlatformObject* o : {withDate.ptr(), withNaN.ptr(), deep.ptr()}) EXPECT_EQ("", util::toJSONString(o));
    // Only collections at the top level.
    EXPECT_EQ("", util::toJSONString(PlatformObject::string("x").ptr()));
    EXPECT_EQ("", util::toJSONString(nullptr));
}

// Setting z, a, then z again leaves two members, z=3 still first.
TEST(PlatformObjectTest, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    lang::Ptr<PlatformObject> d = PlatformObject::dictionary();
    d->set("z", PlatformObject::integer(1));
    d->set("a", PlatformObject::integer(2));
    d->set("z", PlatformObject::integer(3));
    ASSERT_EQ(2u, d->members().size());
    EXPECT_EQ("z", d->members()[0].first);
    EXPECT_EQ("3", d->valueForKey("z")->stringValue());
    // A missing key gives nullptr, not the null object.
    EXPECT_EQ(nullptr, d->valueForKey("missing"));
    EXPECT_EQ(PlatformObject::null(), PlatformObject::null());
}

}  // namespace

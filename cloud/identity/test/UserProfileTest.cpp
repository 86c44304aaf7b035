// The profile reader and writer against hand-written server JSON, the network
// names and the profile's copy rule.
#include <gtest/gtest.h>

#include <core/Exception.h>
#include <identity/UserProfileJsonParser.h>

namespace {

using qvs::User;
using qvs::UserProfile;

// Feeds hand-written JSON to the profile parser and compares the resulting UserProfile piece by
// piece, next to checks of the network names and codes and of copying and swapping. Each call
// builds its own parser, so nothing carries over from one text to the next. The cases show a
// tolerant reader: values of the wrong type become empty ones, while text that is not valid JSON
// throws.
UserProfile parse(const std::string& text) { return qvs::UserProfileJsonParser().parse(text); }

// The picture address expected for the Facebook id X, shared by the name test and the network
// cases below.
const char* const FACEBOOK_PICTURE_X = "https://graph.facebook.com/v2.7/X/picture?type=normal";

TEST(UserNames, ProviderNamesAndServiceCodes) {
    EXPECT_EQ("facebook", User::socialNetworkToString(User::FACEBOOK));
    EXPECT_EQ("gamecenter", User::socialNetworkToString(User::GAMECENTER));
    // A value outside the enum gives an empty name instead of failing.
    EXPECT_EQ("", User::socialNetworkToString(static_cast<User::SocialNetwork>(7)));
    // Names match by exact case, so the capital F makes this an unknown network.
    EXPECT_EQ(User::NONE, User::socialNetworkFromString("Facebook"));
    EXPECT_EQ(User::GAMECENTER, User::socialNetworkFromString("gamecenter"));
    EXPECT_EQ(1, User::toSocialServiceType(User::FACEBOOK));
    EXPECT_EQ(3, User::toSocialServiceType(User::GAMECENTER));
    EXPECT_EQ(0, User::toSocialServiceType(User::NONE));
    EXPECT_EQ(User::GAMECENTER, User::fromSocialServiceType(3));
    // The service codes have a gap: 1 and 3 are networks, and 2 falls back to NONE.
    EXPECT_EQ(User::NONE, User::fromSocialServiceType(2));
    EXPECT_EQ("", qvs::getDefaultAvatarUrl(User::GAMECENTER, "G1"));
    EXPECT_EQ(FACEBOOK_PICTURE_X, qvs::getDefaultAvatarUrl(User::FACEBOOK, "X"));
}

TEST(UserProfileParser, EmptyInputsGiveAnEmptyProfile) {
    // Each text is valid JSON, but either the root is no object or a member has the wrong type,
    // and both are read as absent.
    for (const char* text : {"{}", "[]", "null", "5", "\"text\"", "{\"accountId\": 3, \"personal\": []}"}) {
        const UserProfile p = parse(text);
        EXPECT_EQ("", p.getAccountId()) << text;
        EXPECT_EQ("", p.getPublicAccountId()) << text;
        EXPECT_TRUE(p.getPersonal().empty()) << text;
        EXPECT_TRUE(p.getImageAssets().empty()) << text;
        EXPECT_EQ(User::NONE, p.getExternalNetwork().network) << text;
        EXPECT_TRUE(p.getSocialNetworks().empty()) << text;
    }
    // Broken text is the exception to that tolerance: it throws, so a cut-off answer cannot pass
    // for an empty profile.
    EXPECT_THROW(parse("{\"accountId\": "), util::JSON::ParseError);
}

TEST(UserProfileParser, PersonalValuesBecomeTextsAndTheWriterDropsPrivateOnes) {
    const UserProfile p = parse(R"({"accountId": "a1", "publicAccountId": "p1",
        "tdid": {"email": "old", "nickName": "tdid-nick", "x": null},
        "personal": {"email": "a", "isConfirmed": true, "level": 3, "nickName": "nick", "off": false}})");
    EXPECT_EQ("a1", p.getAccountId());
    EXPECT_EQ("p1", p.getPublicAccountId());
    // tdid and personal are merged and personal wins: email is "a", not "old". Booleans become
    // words, while the number 3 and null become empty texts but keep their keys.
    const UserProfile::StringMap expected = {{"email", "a"},      {"isConfirmed", "true"}, {"level", ""},
                                             {"nickName", "nick"}, {"off", "false"},        {"x", ""}};
    EXPECT_EQ(expected, p.getPersonal());
    // A missing key reads like an empty value; getPersonal tells the two apart.
    EXPECT_EQ("", p.getPersonalInfo("missing"));
    // The writer leaves out email and isConfirmed as well as both account ids, and writes the
    // remaining texts under personal.
    EXPECT_EQ(R"({"personal":{"level":"","nickName":"nick","off":"false","x":""}})",
              qvs::UserProfileJsonParser().toJson(p).toString(false));
}

TEST(UserProfileParser, ImageAssets) {
    const UserProfile p = parse(R"({"personal": {"avatarId": "av", "imageAssets": [
        {"url": "https://h/a.png", "hash": "h1", "dimension": 64, "size": 1200},
        {"url": "https://h/only-url.png", "dimension": "64"},
        {},
        7]}})");
    const auto assets = p.getImageAssets();
    // Each array element yields an asset, even the empty object and the number 7. ASSERT, because
    // the lines below index the result.
    ASSERT_EQ(4u, assets.size());
    EXPECT_EQ("av", assets[0].avatarId);
    EXPECT_EQ("https://h/a.png", assets[0].url);
    EXPECT_EQ("h1", assets[0].hash);
    EXPECT_EQ(64, assets[0].dimension);
    EXPECT_EQ(1200, assets[0].size);
    // The second element has a url but no hash, and its url is dropped too: an incomplete asset
    // keeps nothing but the profile's avatarId.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ("av", assets[i].avatarId);
        EXPECT_EQ("", assets[i].url) << i;
        EXPECT_EQ("", assets[i].hash) << i;
        EXPECT_EQ(0, assets[i].dimension) << i;
        EXPECT_EQ(0, assets[i].size) << i;
    }
    EXPECT_EQ("", p.getPersonalInfo("imageAssets"));
    // Image assets count only inside personal; the same array at the root is ignored.
    EXPECT_TRUE(parse(R"({"imageAssets": [{"url": "u", "hash": "h"}]})").getImageAssets().empty());
}

TEST(UserProfileParser, SocialAndExternalNetworks) {
    struct Case {
        const char* json;
        User external;
        std::vector<User> social;
    };
    // In order: a social entry without an id is skipped, and an unknown provider keeps its id
    // under NONE. The first external network is the one used, taking its name and picture from the
    // social entry with the same id. Without such an entry it is added to the social list, with no
    // picture. A provider that is not text gives NONE and is not added.
    const Case cases[] = {
        {R"({"socialNetworks": [{"provider": "facebook"}, {"provider": "myspace", "id": "m"},
                                 {"provider": "facebook", "id": "F"},
                                 {"provider": "gamecenter", "id": "G", "socialAttributes": {"name": "Gee"}}]})",
         User(),
         {User(User::NONE, "m", "", ""),
          User(User::FACEBOOK, "F", "https://graph.facebook.com/v2.7/F/picture?type=normal", ""),
          User(User::GAMECENTER, "G", "", "Gee")}},
        {R"({"externalNetworks": [{"provider": "facebook", "id": "X"}, {"provider": "gamecenter", "id": "G"}],
             "socialNetworks": [{"provider": "facebook", "id": "X", "socialAttributes": {"name": "Ex"}}]})",
         User(User::FACEBOOK, "X", FACEBOOK_PICTURE_X, "Ex"),
         {User(User::FACEBOOK, "X", FACEBOOK_PICTURE_X, "Ex")}},
        {R"({"externalNetworks": [{"provider": "facebook", "id": "X"}]})", User(User::FACEBOOK, "X", "", ""),
         {User(User::FACEBOOK, "X", "", "")}},
        {R"({"externalNetworks": [{"provider": 5, "id": "X"}]})", User(User::NONE, "X", "", ""), {}},
    };
    for (const Case& c : cases) {
        const UserProfile p = parse(c.json);
        const User e = p.getExternalNetwork();
        EXPECT_EQ(c.external.network, e.network) << c.json;
        EXPECT_EQ(c.external.id, e.id) << c.json;
        EXPECT_EQ(c.external.avatarUrl, e.avatarUrl) << c.json;
        EXPECT_EQ(c.external.name, e.name) << c.json;
        const auto social = p.getSocialNetworks();
        // The sizes must agree before the loop indexes the expected list by the actual size.
        ASSERT_EQ(c.social.size(), social.size()) << c.json;
        for (size_t i = 0; i < social.size(); ++i) {
            EXPECT_EQ(c.social[i].network, social[i].network) << c.json << " #" << i;
            EXPECT_EQ(c.social[i].id, social[i].id) << c.json << " #" << i;
            EXPECT_EQ(c.social[i].avatarUrl, social[i].avatarUrl) << c.json << " #" << i;
            EXPECT_EQ(c.social[i].name, social[i].name) << c.json << " #" << i;
        }
    }
}

TEST(UserProfileValue, ACopyHasNoAvatarPathsAndSwapExchanges) {
    UserProfile p = parse(R"({"accountId": "a", "facebook": {"k": "v"}})");
    p.setAvatarPath(64, "avatarAssets/a.png");
    // Paths are keyed by dimension, so the second path for 64 replaces the first.
    p.setAvatarPath(64, "avatarAssets/b.png");
    EXPECT_EQ((std::map<int32_t, std::string>{{64, "avatarAssets/b.png"}}), p.getAvatarPaths());
    // Copying keeps the profile's data but not its avatar paths, and the assignment below follows
    // the same rule.
    const UserProfile copy(p);
    EXPECT_EQ("a", copy.getAccountId());
    EXPECT_TRUE(copy.getAvatarPaths().empty());
    UserProfile assigned;
    assigned = p;
    EXPECT_TRUE(assigned.getAvatarPaths().empty());
    UserProfile other;
    // Unlike a copy, a swap carries the avatar paths along, and p is left with the empty contents
    // of other.
    other.swap(p);
    EXPECT_EQ("a", other.getAccountId());
    EXPECT_EQ(1u, other.getAvatarPaths().size());
    EXPECT_EQ("", p.getAccountId());
}

}  // namespace

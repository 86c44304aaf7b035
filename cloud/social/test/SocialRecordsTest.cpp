// The social records and conversions: service codes and names, the toString
// forms, fresh responses, the request and answer conversions, the URL query
// parser and the top view controller.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <social/SocialServiceUtils.h>

namespace {

using qvs::Social;
using namespace qvs::social;
using Map = std::map<std::string, std::string>;

// Both lookups are exact. Codes outside 1 to 3 give an empty name, and a name differing in case or
// by a trailing space gives NONE.
TEST(SocialRecords, ServiceCodesAndNames) {
    const std::pair<int32_t, const char*> toName[] = {{0, ""}, {1, "Facebook"}, {2, "Others"}, {3, "Platform"},
                                                      {4, ""}, {-1, ""}};
    for (const auto& c : toName) EXPECT_EQ(Social::getServiceName(c.first), c.second) << c.first;
    const std::pair<const char*, Social::Service> toCode[] = {
        {"Facebook", Social::FACEBOOK}, {"Platform", Social::PLATFORM}, {"Others", Social::OTHERS},
        {"facebook", Social::NONE},     {"", Social::NONE},             {"Platform ", Social::NONE}};
    for (const auto& c : toCode) EXPECT_EQ(Social::getServiceFromName(c.first), c.second) << c.first;
}

TEST(SocialRecords, FreshResponsesAndTheirTexts) {
    const Social::Response base;
    // A response that nobody has filled in reads as canceled and not as a success.
    EXPECT_EQ(base.status, Social::Response::CANCELED);
    EXPECT_EQ(base.service, 0);
    EXPECT_EQ(base.socialNetworkReturnCode, -32767);
    EXPECT_EQ(base.toString(), "");

    Social::User user;
    user.userId = "G:1";
    user.userName = "ali";
    user.name = "Ali B";
    user.profileImageURL = "http://x/a.png";
    EXPECT_EQ(user.toString(), "userId: G:1, userName: ali, name: Ali B, profileImageURL: http://x/a.png");
    // The parameters are added as JSON with keys in map order, so "b" given before "a" is still
    // written after it, and quotes inside a value are escaped. With no parameters the whole part
    // is left out, as in the text above.
    user.customParams = {{"b", "2"}, {"a", "\"1\""}};
    EXPECT_EQ(user.toString(), "userId: G:1, userName: ali, name: Ali B, profileImageURL: http://x/a.png, "
                               "customParams: {\"a\":\"\\\"1\\\"\",\"b\":\"2\"}");

    Social::GetUserProfileResponse profile;
    profile.status = Social::Response::SUCCESS;
    profile.user.userId = "u";
    profile.accessToken = "t";
    profile.appId = "app";
    // The text is the user's text followed by the token and the app id; the status set above does
    // not show in it. Empty fields keep their labels.
    EXPECT_EQ(profile.toString(), "userId: u, userName: , name: , profileImageURL: , accessToken: t, appId: app");

    Social::GetFriendsResponse friends;
    // Each friend is written in braces with a space after it, and then comes ". Next page: ". An
    // empty list therefore leaves "friends: " directly before the dot, and two friends leave a
    // space between the last brace and the dot.
    EXPECT_EQ(friends.toString(), "friends: . Next page: ");
    friends.friends.resize(2);
    friends.friends[0].userId = "a";
    friends.friends[1].userId = "b";
    friends.nextPage = "p2";
    EXPECT_EQ(friends.toString(),
              "friends: {userId: a, userName: , name: , profileImageURL: } "
              "{userId: b, userName: , name: , profileImageURL: } . Next page: p2");

    Social::SharingResponse sharing;
    sharing.sharedPostId = "42";
    EXPECT_EQ(sharing.toString(), "sharedPostId: 42");
}

TEST(SocialRecords, RequestConversionsLeaveEmptyTextsAndBadUrlsUnset) {
    Social::SharingRequest share;
    share.sharingType = 4;
    share.text = "hello";
    share.imageURL = "http://img.example/a b.png";  // a space: not a URL
    auto s = SocialServiceUtils::convertSharingRequest(&share);
    EXPECT_EQ(s->sharingType, 4);
    EXPECT_FALSE(s->title);
    // An empty URL fails to parse just as the one with a space does, so both end up unset.
    EXPECT_FALSE(s->url);
    EXPECT_FALSE(s->imageURL);
    EXPECT_FALSE(s->serviceMentions);
    EXPECT_EQ(s->text, std::optional<std::string>("hello"));
    // The %20 is a valid escape, so the text passes as a URL, and it is stored as written, still
    // escaped.
    share.url = "https://example.com/p?q=1%20";
    EXPECT_EQ(SocialServiceUtils::convertSharingRequest(&share)->url, std::optional<std::string>(share.url));

    Social::AppRequest app;
    app.userIds = {"1", "2"};
    auto a = SocialServiceUtils::convertAppRequest(&app);
    EXPECT_FALSE(a->customParams);
    // Here the title and message are set even when empty, unlike the sharing request's title
    // above; only the empty parameter map is left unset. A receiver cannot take a set title to
    // mean that there is text in it.
    EXPECT_EQ(a->title, std::optional<std::string>(""));
    EXPECT_EQ(a->message, std::optional<std::string>(""));
    EXPECT_EQ(a->userIds, std::optional<std::vector<std::string>>(app.userIds));
    app.customParams = {{"k", "v"}};
    EXPECT_EQ(SocialServiceUtils::convertAppRequest(&app)->customParams, std::optional<Map>(app.customParams));

    Social::GetFriendsRequest friends;
    friends.friendsType = 1;
    auto f = SocialServiceUtils::convertGetFriendsRequest(&friends);
    EXPECT_EQ(f->friendsType, 1);
    // The empty page text becomes an unset one, so a first page is asked for without any page
    // marker.
    EXPECT_FALSE(f->pagination);

    Social::AppInviteRequest invite;
    invite.appLinkUrl = "https://app.link/x";
    auto i = SocialServiceUtils::convertAppInviteRequest(&invite);
    EXPECT_EQ(i->appLinkUrl, std::optional<std::string>("https://app.link/x"));
    EXPECT_FALSE(i->previewImageUrl);
}

TEST(SocialRecords, AnswerConversions) {
    SocialServiceResponse answer;
    answer.serviceName = "Platform";
    answer.error = SocialError{"Platform", 2002};
    // The value does not fit in 32 bits: its high half is 5 and its low half 7. The conversion
    // keeps the low half, so 7 is expected.
    answer.socialNetworkReturnCode = (int64_t(5) << 32) | 7;
    answer.socialNetworkMessage = "denied";
    Social::Response r;
    SocialServiceUtils::convertSocialServiceResponse(answer, &r);
    EXPECT_EQ(r.status, Social::Response::ERROR);
    EXPECT_EQ(r.service, Social::PLATFORM);
    EXPECT_EQ(r.socialNetworkReturnCode, 7);
    EXPECT_EQ(r.socialNetworkMessage, "denied");
    answer.error.reset();
    answer.serviceName.reset();  // no name: no code, no crash
    answer.socialNetworkMessage.reset();
    // The low 32 bits are all ones, which read as a signed 32-bit number is -1.
    answer.socialNetworkReturnCode = 0xFFFFFFFFll;
    // The same r is used again, so this also shows that every field is written anew: PLATFORM
    // becomes NONE, and the unset message clears "denied" instead of leaving it.
    SocialServiceUtils::convertSocialServiceResponse(answer, &r);
    EXPECT_EQ(r.status, Social::Response::SUCCESS);
    EXPECT_EQ(r.service, Social::NONE);
    EXPECT_EQ(r.socialNetworkReturnCode, -1);
    EXPECT_EQ(r.socialNetworkMessage, "");

    // Three friends into a response that held five: exactly the three.
    SocialGetFriendsResult result;
    for (const char* id : {"a", "b", "c"}) {
        SocialUser u;
        u.userId = id;
        u.name = std::string("N") + id;
        result.friends.push_back(u);
    }
    Social::GetFriendsResponse friends;
    // The target starts longer than the source, so a conversion that only overwrote entries would
    // leave the fourth and fifth behind, "old" among them.
    friends.friends.resize(5);
    friends.friends[4].userId = "old";
    SocialServiceUtils::convertSocialGetFriendsResult(&result, &friends);
    ASSERT_EQ(friends.friends.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(friends.friends[k].userId, *result.friends[k].userId);
        EXPECT_EQ(friends.friends[k].name, *result.friends[k].name);
    }
    EXPECT_EQ(friends.nextPage, "");

    // Unset properties leave fields as they were; custom parameters merge.
    Social::GetUserProfileResponse profile;
    profile.user.userName = "kept";
    profile.user.customParams = {{"a", "1"}, {"b", "2"}};
    SocialUserProfile from;
    from.userId = "id";
    // The maps share the key b. The new value 3 replaces 2, a stays although the source lacks it,
    // and c is added.
    from.customParams = Map{{"b", "3"}, {"c", "4"}};
    from.appId = "app";
    SocialServiceUtils::convertSocialUserProfile(&from, &profile);
    EXPECT_EQ(profile.user.userId, "id");
    EXPECT_EQ(profile.user.userName, "kept");
    EXPECT_EQ(profile.user.customParams, (Map{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(profile.appId, "app");
    EXPECT_EQ(profile.accessToken, "");
    // Null on either side must be harmless; reaching the end of the test is the check.
    SocialServiceUtils::convertSocialUserProfile(nullptr, &profile);
    SocialServiceUtils::convertSocialSharingResult(nullptr, nullptr);
}

// Each case is one query and the whole map it must give, so a piece that should be dropped shows
// up as an extra key.
TEST(SocialRecords, ParseURLQueryString) {
    // In the first case "b" has no "=" and is dropped, and the second a replaces the first.
    // "a=b=c" splits into three parts and is dropped, while "=v" and "k=" still have two, one of
    // them empty. "+" stays a plus sign. Of the escapes, %zz is not hexadecimal, %4 is cut short
    // and a lone %E9 is not UTF-8, so those pieces go. %00 gives one zero byte, which needs the
    // counted string constructor, since a literal would end there.
    const std::pair<const char*, Map> cases[] = {
        {"a=1&b&c=x%20y&a=2", {{"a", "2"}, {"c", "x y"}}},
        {"", {}},
        {"=v&k=", {{"", "v"}, {"k", ""}}},
        {"a=b=c&d=1", {{"d", "1"}}},
        {"a%20b=1+2", {{"a%20b", "1+2"}}},
        {"e=%C3%A9&bad=%zz&cut=%4&latin=%E9&nul=%00", {{"e", "\xC3\xA9"}, {"nul", std::string(1, '\0')}}},
        {"&&x=1&", {{"x", "1"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SocialServiceUtils::parseURLQueryString(c.first), c.second) << c.first;
}

TEST(SocialRecords, TopViewControllerFollowsThePresentedChain) {
    // Relies on no hook being set at this point, which is why tests that set one clear it when
    // they finish.
    EXPECT_FALSE(SocialServiceUtils::topViewController());
    lang::Ptr<platform::ViewController> root(new platform::ViewController("Root"));
    lang::Ptr<platform::ViewController> over(new platform::ViewController("Over"));
    lang::Ptr<platform::ViewController> top(new platform::ViewController("Top"));
    SocialServiceUtils::setRootViewControllerHook([root] { return root; });
    // With nothing presented, the root is itself the end of the chain.
    EXPECT_EQ(SocialServiceUtils::topViewController(), root);
    root->presentViewController(over, false);
    over->presentViewController(top, false);
    EXPECT_EQ(SocialServiceUtils::topViewController(), top);
    // The chain is taken down from its far end: over lets go of top, then root of over. The hook
    // is cleared because it holds root and would otherwise serve it to later tests.
    over->dismissViewController(false);
    root->dismissViewController(false);
    SocialServiceUtils::setRootViewControllerHook(nullptr);
    platform::clearPresentationRecords();
}

}  // namespace

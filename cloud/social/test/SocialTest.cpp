// The social façade over the process's one manager: answers for services that
// are not registered, configure and the listed codes, login with the
// configuration, the request road's conversions and the canceled rule, logout,
// opened URLs and the activity events.
#include <gtest/gtest.h>

#include <core/AsyncServiceBase.h>
#include <core/test/Await.h>
#include <gamekit/LocalPlayer.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <social/Social.h>
#include <social/test/FakeSocialService.h>

namespace {

using qvs::Social;
using namespace qvs::social;

// The manager lives for the process: every step that depends on what is
// registered runs here, in order.
TEST(Social, TheProcessWideFacade) {
    iotest::TempDir dir;
    // Set before the player is reset, so that the signed-in state is read from and written to this
    // test's own directory.
    io::setAppDataPath(dir.path + "/");
    platform::LocalPlayer::localPlayer().reset();
    Social* social = Social::getInstance();
    ASSERT_EQ(social, Social::getInstance());

    // Nothing registered yet.
    {
        int calls = 0;
        social->share(Social::SharingRequest(), Social::NONE, [&](const Social::SharingResponse& r) {
            ++calls;
            EXPECT_EQ(r.status, Social::Response::ERROR);
            EXPECT_EQ(r.service, Social::NONE);
            // No service answered, so the return code keeps the value of a fresh response while
            // the status is set to ERROR.
            EXPECT_EQ(r.socialNetworkReturnCode, -32767);
            EXPECT_EQ(r.sharedPostId, "");
        });
        EXPECT_EQ(calls, 1) << "answered before share returned";
        social->getFriends(Social::GetFriendsRequest(), Social::PLATFORM, [&](const Social::GetFriendsResponse& r) {
            ++calls;
            EXPECT_EQ(r.status, Social::Response::ERROR);
            // The code asked for comes back even though no such service is registered.
            EXPECT_EQ(r.service, Social::PLATFORM);
            EXPECT_TRUE(r.friends.empty());
        });
        social->sendAppInvite(Social::AppInviteRequest(), static_cast<Social::Service>(17),
                              [&](const Social::Response& r) {
                                  ++calls;
                                  // 17 has no service name, so it comes back as NONE and not as
                                  // the number passed in.
                                  EXPECT_EQ(r.service, Social::NONE);
                              });
        social->getUserProfile(Social::PLATFORM, nullptr);  // an empty callback is never called
        // Three and not four: the profile request with the empty callback adds nothing.
        EXPECT_EQ(calls, 3);

        // Starts after the calls above, so that the one record expected below is the login's.
        iotest::LogCapture log;
        int logins = 0;
        social->login(Social::PLATFORM, [&](bool ok, const std::string& id) {
            ++logins;
            EXPECT_FALSE(ok);
            EXPECT_EQ(id, "");
        });
        EXPECT_EQ(logins, 1);
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, "Service: 'Platform' appears to be invalid or unavailable");
        EXPECT_FALSE(social->isLoggedIn(Social::PLATFORM));
        social->logout(Social::PLATFORM);
        EXPECT_TRUE(social->getServices().empty());
    }

    // Game Center, signed in through the stand-in's file.
    platform::LocalPlayerState player;
    player.authenticated = true;
    player.player = platform::GameKitPlayer{"G:7", "seven", "Seven"};
    player.friends = {platform::GameKitPlayer{"G:8", "eight", "Eight"}};
    // Done before configure, so the new Game Center service finds the player signed in and the
    // login below is answered at once, without a view.
    ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(player));
    social->configure({Social::PLATFORM});
    EXPECT_EQ(social->getServices(), std::vector<Social::Service>{Social::PLATFORM});
    EXPECT_EQ(social->getNumOfServices(), 1);
    EXPECT_TRUE(social->isLoggedIn(Social::PLATFORM));
    {
        std::string userId;
        social->login(Social::PLATFORM, [&](bool ok, const std::string& id) {
            EXPECT_TRUE(ok);
            userId = id;
        });
        EXPECT_EQ(userId, "G:7");
        std::optional<Social::GetUserProfileResponse> profile;
        social->getUserProfile(Social::PLATFORM, [&](const Social::GetUserProfileResponse& r) { profile = r; });
        // Checked without pumping, since the profile is answered within the call; the friends of
        // type 1 further down need the main thread pumped.
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->status, Social::Response::SUCCESS);
        EXPECT_EQ(profile->service, Social::PLATFORM);
        // An answer from a real service replaces the -32767 of a fresh response.
        EXPECT_EQ(profile->socialNetworkReturnCode, 0);
        EXPECT_EQ(profile->user.userId, "G:7");
        EXPECT_EQ(profile->user.userName, "seven");
        Social::GetFriendsRequest request;
        request.friendsType = 1;
        std::optional<Social::GetFriendsResponse> friends;
        social->getFriends(request, Social::PLATFORM, [&](const Social::GetFriendsResponse& r) { friends = r; });
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return friends.has_value(); }));
        ASSERT_EQ(friends->friends.size(), 1u);
        EXPECT_EQ(friends->friends[0].name, "Eight");
        EXPECT_EQ(friends->friends[0].userName, "eight");
        std::optional<Social::SharingResponse> shared;
        social->share(Social::SharingRequest(), Social::PLATFORM, [&](const Social::SharingResponse& r) { shared = r; });
        ASSERT_TRUE(shared);
        // Game Center does not serve sharing, but it was reached, so the error still carries its
        // code.
        EXPECT_EQ(shared->status, Social::Response::ERROR);
        EXPECT_EQ(shared->service, Social::PLATFORM);
    }

    // A Facebook class supplied by the platform: login parameters, results, canceled.
    socialtest::FakeClass facebookClass("FacebookService", "Facebook");
    // Configuring FACEBOOK looks for a class named "FacebookService", which now exists, and OTHERS
    // makes no service. Platform stays from the earlier configure, so two codes are listed below.
    social->configure({Social::FACEBOOK, Social::OTHERS});
    ASSERT_EQ(facebookClass.made.size(), 1u);
    // The manager owns the service and lives for the whole process, so the reference holds to the
    // end of the test.
    socialtest::FakeSocialService& facebook = *facebookClass.made[0];
    EXPECT_EQ(social->getServices(), (std::vector<Social::Service>{Social::PLATFORM, Social::FACEBOOK}));
    social->setConfiguration({{"scope", "email"}});
    EXPECT_EQ(social->configuration(), (std::map<std::string, std::string>{{"scope", "email"}}));
    social->login(Social::FACEBOOK, [](bool ok, const std::string& id) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(id, "fake-user");
    });
    // The facade hands its stored configuration to the service as the login parameters.
    EXPECT_EQ(facebook.loginParams, social->configuration());
    // From here the fake answers with an error and no id, which the callback gets as false and an
    // empty string.
    facebook.loggedIn = false;
    social->login(Social::FACEBOOK, [](bool ok, const std::string& id) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(id, "");
    });

    struct Case {
        std::shared_ptr<const SocialObject> result;
        int32_t status;
    };
    auto canceled = std::make_shared<SocialAppRequestResult>();
    canceled->canceled = true;
    auto notCanceled = std::make_shared<SocialAppRequestResult>();
    notCanceled->canceled = false;
    // A success whose result is a SocialAppRequestResult with canceled set becomes CANCELED. With
    // the flag false, or with no result at all, it stays SUCCESS. App requests and invites both
    // follow this rule, so each case runs through both.
    const Case cases[] = {{canceled, Social::Response::CANCELED}, {notCanceled, Social::Response::SUCCESS},
                          {nullptr, Social::Response::SUCCESS}};
    for (const Case& c : cases) {
        facebook.result = c.result;
        // A value no case expects, so a callback that was not called fails the check below; it is
        // set again before the invite for the same reason.
        int32_t status = -1;
        social->sendAppRequest(Social::AppRequest(), Social::FACEBOOK, [&](const Social::Response& r) {
            status = r.status;
            EXPECT_EQ(r.socialNetworkReturnCode, 12);
        });
        EXPECT_EQ(status, c.status);
        status = -1;
        social->sendAppInvite(Social::AppInviteRequest(), Social::FACEBOOK,
                              [&](const Social::Response& r) { status = r.status; });
        EXPECT_EQ(status, c.status);
    }
    auto sharedPost = std::make_shared<SocialSharingResult>();
    sharedPost->sharedPostId = "post-1";
    facebook.result = sharedPost;
    std::string postId;
    social->share(Social::SharingRequest(), Social::FACEBOOK,
                  [&](const Social::SharingResponse& r) { postId = r.sharedPostId; });
    EXPECT_EQ(postId, "post-1");

    social->logout(Social::FACEBOOK);
    EXPECT_EQ(facebook.logouts, 1);
    facebook.handlesUrls = true;
    EXPECT_TRUE(social->onOpenUrl("fb123://authorize?x=1", nullptr, "com.other"));
    // handlesUrls is still true, so the false answer comes from the text not parsing: the service
    // gets an unset URL.
    EXPECT_FALSE(social->onOpenUrl("not a url", nullptr, "com.other")) << "a text that is no URL reaches none as one";

    // Activity events 1 and 3 of the four, dispatched on the main thread's processor.
    lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
    // Events 1 and 3 reach the service as true and false, while 0 and 2 add nothing. The direct
    // onActivate(true) adds the last entry, giving true, false, true.
    processor.dispatch(qvs::core::applicationActivityEvent(0));
    processor.dispatch(qvs::core::applicationActivityEvent(1));
    processor.dispatch(qvs::core::applicationActivityEvent(2));
    processor.dispatch(qvs::core::applicationActivityEvent(3));
    social->onActivate(true);
    EXPECT_EQ(facebook.activations, (std::vector<bool>{true, false, true}));
    // The player is shared by the process, so the state read from this test's directory is dropped
    // before the directory goes.
    platform::LocalPlayer::localPlayer().reset();
}

}  // namespace

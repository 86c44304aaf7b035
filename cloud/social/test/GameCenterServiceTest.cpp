// The Game Center service over the GameKit stand-in: login signed in, through
// the login view accepted or refused, the profile, friends of type 0 and 1,
// failed loads, and requests it does not serve.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <core/test/Await.h>
#include <gamekit/LocalPlayer.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <social/GameCenterService.h>
#include <social/SocialServiceUtils.h>

namespace {

using namespace qvs::social;
using platform::GameKitPlayer;
using platform::LocalPlayer;

// Each test starts with player G:100 signed in and two friends, held in a file under the fixture's
// own temporary directory. The local player, the root controller hook and the presentation records
// belong to the process, so TearDown puts them back for the next test.
class GameCenter : public ::testing::Test {
protected:
    void SetUp() override {
        // The data path comes first so that the player's file lands in this test's directory; the
        // reset after it drops whatever an earlier test left in memory.
        io::setAppDataPath(dir.path + "/");
        LocalPlayer::localPlayer().reset();
        state.authenticated = true;
        state.player = GameKitPlayer{"G:100", "ace", "Ace Player"};
        state.friends = {GameKitPlayer{"G:1", "one", "First Friend"}, GameKitPlayer{"G:2", "two", "Second Friend"}};
        ASSERT_TRUE(LocalPlayer::localPlayer().setState(state));
        LocalPlayer::localPlayer().reset();  // read back from the file
    }
    void TearDown() override {
        LocalPlayer::localPlayer().reset();
        // The hook set by the login test holds a reference to its root controller; clearing it
        // lets that controller go and leaves later tests with no place to show a view.
        SocialServiceUtils::setRootViewControllerHook(nullptr);
        platform::clearPresentationRecords();
    }
    void signOut() {
        // Works on a copy, so the fixture's state stays signed in and still names G:100, the id
        // expected once a login view is accepted.
        platform::LocalPlayerState s = state;
        s.authenticated = false;
        ASSERT_TRUE(LocalPlayer::localPlayer().setState(s));
    }
    // The answer to request, after pumping the main thread for it.
    SocialServiceResponse answer(const std::shared_ptr<const SocialServiceRequest>& request) {
        // The handler writes to this local by reference, so the method waits for the answer before
        // it returns. An answer given within startRequest ends the wait at once. If none comes,
        // the expectation fails and an empty response is returned instead of reading an unset
        // optional.
        std::optional<SocialServiceResponse> got;
        service.startRequest(request, [&](const SocialServiceResponse& r) { got = r; });
        EXPECT_TRUE(cloudtest::pumpUntil([&] { return got.has_value(); }));
        return got.value_or(SocialServiceResponse());
    }
    static std::shared_ptr<SocialGetFriendsRequest> friends(int type) {
        auto r = std::make_shared<SocialGetFriendsRequest>();
        r->friendsType = type;
        return r;
    }

    iotest::TempDir dir;
    platform::LocalPlayerState state;
    GameCenterService service;
};

// The handler captures this object's address, so a Login must outlive the answer it waits for.
// calls shows both that an answer came and that it came once.
struct Login {
    int calls = 0;
    std::optional<std::string> userId;
    std::optional<SocialError> error;
    BaseSocialService::LoginHandler handler() {
        return [this](const std::optional<std::string>& id, const std::optional<SocialError>& e) {
            ++calls;
            userId = id;
            error = e;
        };
    }
};

TEST_F(GameCenter, LoginSignedInAnswersAtOnceWithThePlayerId) {
    EXPECT_EQ(service.serviceName(), "Platform");
    EXPECT_TRUE(service.isLoggedIn());
    Login login;
    service.loginWithParams({{"ignored", "x"}}, login.handler());
    // Checked without pumping: a player who is already signed in is answered inside
    // loginWithParams.
    EXPECT_EQ(login.calls, 1);
    EXPECT_EQ(login.userId, std::optional<std::string>("G:100"));
    EXPECT_FALSE(login.error);
}

TEST_F(GameCenter, LoginThroughTheLoginViewAcceptedOrRefused) {
    // Both outcomes run in one test, so each pass signs out again, undoing the accepted login of
    // the first, and sets a hook with a fresh root that presents nothing yet.
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        signOut();
        EXPECT_FALSE(service.isLoggedIn());
        lang::Ptr<platform::ViewController> root(new platform::ViewController("Root"));
        SocialServiceUtils::setRootViewControllerHook([root] { return root; });
        Login login;
        service.loginWithParams({}, login.handler());
        EXPECT_EQ(login.calls, 0) << "GameKit answers later";
        // The login view appears only once the main thread is pumped, and it is presented over the
        // root because the root is the end of the presented chain.
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return root->presentedViewController() != nullptr; }));
        auto* view = dynamic_cast<platform::GameKitLoginViewController*>(root->presentedViewController());
        ASSERT_TRUE(view);
        if (accept)
            view->accept();
        else
            view->refuse();
        // The view is dismissed within accept() or refuse(), while the login answer needs more
        // pumping, which is why only the second check waits.
        EXPECT_FALSE(root->presentedViewController()) << "the view goes away";
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return login.calls == 1; }));
        if (accept) {
            EXPECT_EQ(login.userId, std::optional<std::string>("G:100"));
            EXPECT_FALSE(login.error);
            // Dropping the state in memory forces isLoggedIn to rely on what the accepted login
            // wrote to the file.
            LocalPlayer::localPlayer().reset();
            EXPECT_TRUE(service.isLoggedIn()) << "the signed-in player is remembered in the file";
        } else {
            EXPECT_FALSE(login.userId);
            ASSERT_TRUE(login.error);
            EXPECT_EQ(login.error->code, 2002);
            EXPECT_EQ(login.error->domain, "Platform");
        }
    }
}

// No hook is set here, so there is no top controller to present over. The login has to end with
// error 2002, the same code as a refusal, and not wait for a view that cannot appear.
TEST_F(GameCenter, LoginWithNowhereToShowTheViewFails) {
    signOut();
    Login login;
    service.loginWithParams({}, login.handler());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return login.calls == 1; }));
    EXPECT_EQ(login.error->code, 2002);
}

TEST_F(GameCenter, ProfileIsThePlayersIdAndAlias) {
    const SocialServiceResponse r = answer(std::make_shared<SocialGetUserProfileRequest>());
    EXPECT_EQ(r.serviceName, std::optional<std::string>("Platform"));
    EXPECT_FALSE(r.error);
    auto* profile = dynamic_cast<const SocialUserProfile*>(r.result.get());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->userId, std::optional<std::string>("G:100"));
    // Both names are the alias "ace", not the display name "Ace Player". Friends differ: their
    // name is the display name and their userName the alias.
    EXPECT_EQ(profile->name, std::optional<std::string>("ace"));
    EXPECT_EQ(profile->userName, std::optional<std::string>("ace"));
    EXPECT_FALSE(profile->accessToken);
}

TEST_F(GameCenter, FriendsOfTypeZeroCarryOnlyIdsAndOtherTypesNames) {
    // Type 7 stands for any value other than 0 and 1; it gives the same result as 1 and is not
    // refused.
    for (int type : {0, 1, 7}) {
        SCOPED_TRACE(type);
        const SocialServiceResponse r = answer(friends(type));
        EXPECT_FALSE(r.error);
        auto* result = dynamic_cast<const SocialGetFriendsResult*>(r.result.get());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->friends.size(), 2u);
        EXPECT_FALSE(result->nextPage);
        // Looking at the second entry shows that the order of the friends is kept and that each
        // one gets its own values.
        const SocialUser& second = result->friends[1];
        EXPECT_EQ(second.userId, std::optional<std::string>("G:2"));
        if (type == 0) {
            EXPECT_FALSE(second.name);
            EXPECT_FALSE(second.userName);
        } else {
            EXPECT_EQ(second.name, std::optional<std::string>("Second Friend"));
            EXPECT_EQ(second.userName, std::optional<std::string>("two"));
        }
    }
}

TEST_F(GameCenter, FailedLoadsAnswerError2004) {
    // The argument is how many of the coming loads fail. Type 0 needs the friend list, so one
    // failed friend load is enough to fail it.
    LocalPlayer::localPlayer().failFriendLoads(1);
    EXPECT_EQ(answer(friends(0)).error->code, 2004);
    // Names for type 1 come from a player load, so failing that one fails the whole request: no
    // result with bare ids is given. The failure is used up by this request, and the same request
    // works right after.
    LocalPlayer::localPlayer().failPlayerLoads(1);
    const SocialServiceResponse r = answer(friends(1));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, 2004);
    EXPECT_FALSE(r.result);
    EXPECT_FALSE(answer(friends(1)).error) << "the next load succeeds";
}

// Shows the order of the checks. Signed in, a sharing request gets as far as the type check and
// gives 2003 with a log line; signed out, the same request stops earlier with 2002 and logs
// nothing.
TEST_F(GameCenter, UnservedRequestsAndRequestsWhileSignedOut) {
    iotest::LogCapture log;
    const SocialServiceResponse shared = answer(std::make_shared<SocialSharingRequest>());
    EXPECT_EQ(shared.error->code, 2003);
    EXPECT_TRUE(log.has(lang::log::INFO, "GameCenterService - Unknown request type: SocialSharingRequest"));
    signOut();
    // Drops the line logged above, so that the empty check at the end covers the signed-out
    // requests alone.
    log.records.clear();
    for (auto request : std::vector<std::shared_ptr<const SocialServiceRequest>>{
             std::make_shared<SocialSharingRequest>(), friends(0), std::make_shared<SocialGetUserProfileRequest>()}) {
        // Calls startRequest directly and not through answer(), whose pumping would hide an answer
        // that came late.
        std::optional<SocialServiceResponse> got;
        service.startRequest(request, [&](const SocialServiceResponse& r) { got = r; });
        ASSERT_TRUE(got) << "answered at once";
        EXPECT_EQ(got->error->code, 2002);
        EXPECT_EQ(got->serviceName, std::optional<std::string>("Platform"));
    }
    EXPECT_TRUE(log.records.empty());
}

// The social-network login asks from its own thread while the main thread signs the player in and out.
TEST_F(GameCenter, SignedInStateReadFromOtherThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const bool in = service.isLoggedIn();
                const std::string id = LocalPlayer::localPlayer().playerID();
                // The two reads are separate calls, and the main thread may change the state
                // between them. An empty id after a true login state is therefore allowed; an id
                // that is neither empty nor G:100 would be a torn or foreign value.
                if (in && !id.empty() && id != "G:100") ADD_FAILURE() << id;
                ++reads;
            }
        });
    for (int i = 0; i < 20; ++i) {
        platform::LocalPlayerState s = state;
        // Even rounds sign in and odd ones sign out, so the last round, 19, leaves the player
        // signed out.
        s.authenticated = i % 2 == 0;
        LocalPlayer::localPlayer().setState(s);
    }
    EXPECT_TRUE(cloudtest::awaitTrue([&] { return reads > 100; }));
    // Set only after the readers have passed 100 reads together, and followed by the joins, since
    // the threads use stop and reads by reference.
    stop = true;
    for (auto& t : readers) t.join();
}

}  // namespace

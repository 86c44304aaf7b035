/*
 * Serves login, profile and friends requests from the state of the one local player, which is
 * asked afresh each time instead of being cached here. A request enters through startRequest,
 * which checks sign-in, picks a handler by the request's runtime type and answers with a response
 * stamped with the service name. Login and the profile can answer before the call returns, while
 * friends arrive through one or two chained loads. An empty handler ends login, profile and
 * friends calls before they do any work.
 */
#include <social/GameCenterService.h>

#include <gamekit/LocalPlayer.h>
#include <lang/Log.h>
#include <pf/GameCenterListener.h>
#include <social/SocialServiceUtils.h>

namespace qvs {
namespace social {
namespace {

// The text is passed as an argument to "%s", so a percent sign in it is printed and not read as a
// format.
void logLine(const std::string& text) {
    lang::log::log("Social", __FILE__, __func__, __LINE__, lang::log::INFO, "%s", text.c_str());
}

}  // namespace

bool GameCenterService::isAvailable() { return pf::isGameCenterEnabled(); }

// Social looks services up by getServiceName(code), so taking the name from the same function
// keeps this service findable under its code.
std::string GameCenterService::classServiceName() { return Social::getServiceName(Social::PLATFORM); }

GameCenterService::GameCenterService() : serviceName_(classServiceName()), displayName_("Game Center") {}

bool GameCenterService::isLoggedIn() { return platform::LocalPlayer::localPlayer().isAuthenticated(); }

void GameCenterService::loginWithParams(const std::map<std::string, std::string>&, const LoginHandler& handler) {
    if (!handler) return;
    platform::LocalPlayer& player = platform::LocalPlayer::localPlayer();
    if (player.isAuthenticated()) {
        onLoginHandler(handler);
        return;
    }
    // The error argument is ignored, because onLoginHandler judges the outcome by the player's
    // state. Once a login view is presented nothing is answered here; the answer waits for a later
    // call of this handler that brings no view.
    player.setAuthenticateHandler(
        [this, handler](const lang::Ptr<platform::ViewController>& loginView, const std::optional<platform::GameKitError>&) {
            // A login view with nowhere to show it would leave the login unanswered:
            // it ends as a login without a view does.
            const lang::Ptr<platform::ViewController> top =
                loginView ? SocialServiceUtils::topViewController() : lang::Ptr<platform::ViewController>();
            if (!top || !top->presentViewController(loginView, true)) onLoginHandler(handler);
        });
}

// Sets exactly one of user id and error, as LoginHandler requires. The handler is called
// unchecked, so callers must have ruled out an empty one.
void GameCenterService::onLoginHandler(const LoginHandler& handler) {
    platform::LocalPlayer& player = platform::LocalPlayer::localPlayer();
    if (player.isAuthenticated())
        handler(player.playerID(), std::nullopt);
    else
        handler(std::nullopt, SocialError{serviceName_, SocialError::NOT_AUTHENTICATED});
}

SocialServiceResponse GameCenterService::response() const {
    SocialServiceResponse r;
    r.serviceName = serviceName_;
    return r;
}

SocialServiceResponse GameCenterService::errorResponse(int64_t code) const {
    SocialServiceResponse r = response();
    r.error = SocialError{serviceName_, code};
    return r;
}

void GameCenterService::startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                                     const ResponseHandler& handler) {
    // Sign-in is checked before the type, so an unknown request made while signed out gets
    // NOT_AUTHENTICATED, not UNKNOWN_REQUEST.
    if (!isLoggedIn()) {
        if (handler) handler(errorResponse(SocialError::NOT_AUTHENTICATED));
        return;
    }
    // Casting a null request gives null in both branches, so it ends as an unknown request, logged
    // as "(null)".
    if (auto profile = std::dynamic_pointer_cast<const SocialGetUserProfileRequest>(request)) {
        getUserProfile(*profile, handler);
    } else if (auto friends = std::dynamic_pointer_cast<const SocialGetFriendsRequest>(request)) {
        getFriends(*friends, handler);
    } else {
        logLine(std::string("GameCenterService - Unknown request type: ") +
                (request ? request->className() : "(null)"));
        if (handler) handler(errorResponse(SocialError::UNKNOWN_REQUEST));
    }
}

// Does not check sign-in itself; startRequest does that first.
void GameCenterService::getUserProfile(const SocialGetUserProfileRequest&, const ResponseHandler& handler) {
    if (!handler) return;
    platform::LocalPlayer& player = platform::LocalPlayer::localPlayer();
    auto profile = std::make_shared<SocialUserProfile>();
    profile->userId = player.playerID();
    profile->name = player.alias();
    profile->userName = player.alias();
    SocialServiceResponse r = response();
    r.result = profile;
    handler(r);
}

void GameCenterService::getFriends(const SocialGetFriendsRequest& request, const ResponseHandler& handler) {
    if (!handler) return;
    const int friendsType = request.friendsType;
    // Both answers are built now so that the callbacks capture values and not this, and need
    // nothing from the service when the load ends.
    const SocialServiceResponse base = response();
    const SocialServiceResponse failed = errorResponse(SocialError::FRIENDS_LOAD_FAILED);
    platform::LocalPlayer::localPlayer().loadFriends(
        [handler, friendsType, base, failed](const std::vector<std::string>& ids,
                                             const std::optional<platform::GameKitError>& error) {
            if (error) {
                handler(failed);
                return;
            }
            // Type 0 needs one load and fills in the ids only: "a" and "b" give two friends whose
            // names keep their defaults. Any other type goes on to the second load.
            if (friendsType == 0) {
                auto result = std::make_shared<SocialGetFriendsResult>();
                for (const std::string& id : ids) {
                    SocialUser u;
                    u.userId = id;
                    result->friends.push_back(u);
                }
                SocialServiceResponse r = base;
                r.result = result;
                handler(r);
                return;
            }
            // The friends listed are the players this load returns, in its order, rather than the
            // ids asked for. An error here gives the same failure as one in the first load.
            platform::LocalPlayer::loadPlayersForIdentifiers(
                ids, [handler, base, failed](const std::vector<platform::GameKitPlayer>& players,
                                             const std::optional<platform::GameKitError>& error) {
                    if (error) {
                        handler(failed);
                        return;
                    }
                    auto result = std::make_shared<SocialGetFriendsResult>();
                    for (const platform::GameKitPlayer& p : players) {
                        SocialUser u;
                        u.userId = p.playerID;
                        u.name = p.displayName;
                        u.userName = p.alias;
                        result->friends.push_back(u);
                    }
                    SocialServiceResponse r = base;
                    r.result = result;
                    handler(r);
                });
        });
}

}  // namespace social
}  // namespace qvs

/*
 * Holds the checks shared by the requests; a signed-out player is answered before takeFailure, so
 * a queued failure stays queued until a signed-in request of its kind.
 */
#include <gamekit/detail/Requests.h>

namespace platform {
namespace detail {

GameKitError gameKitError(int code, const char* message) { return GameKitError(code, message); }

std::optional<GameKitError> requestError(GameCenterData::Request request) {
    if (!LocalPlayer::localPlayer().isAuthenticated())
        return gameKitError(GameKitError::NOT_AUTHENTICATED, "The local player is not authenticated.");
    return GameCenterData::shared().takeFailure(request);
}

}  // namespace detail
}  // namespace platform

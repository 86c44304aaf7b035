// The checks every Game Center request of the stand-in makes first.
#pragma once

#include <optional>

#include <gamekit/GameCenterData.h>

namespace platform {
namespace detail {

// NOT_AUTHENTICATED while signed out, else the queued failure of the kind, if any.
std::optional<GameKitError> requestError(GameCenterData::Request request);
GameKitError gameKitError(int code, const char* message);

}  // namespace detail
}  // namespace platform

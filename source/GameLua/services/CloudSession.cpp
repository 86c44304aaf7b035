/*
 * Finds the cloud session and the shared login behind a game identity by testing whether the
 * identity also implements CloudSessionHolder.
 */
#include <GameLua/services/CloudSession.h>

#include <GameLua/services/SessionLogin.h>

namespace services {

std::shared_ptr<qvs::IdentitySessionBase> cloudSessionOf(const std::shared_ptr<Identity>& identity) {
    // dynamic_cast of a null pointer gives null, so an empty identity needs no check of its own.
    auto* holder = dynamic_cast<const CloudSessionHolder*>(identity.get());
    return holder ? holder->cloudSession() : nullptr;
}

std::shared_ptr<SessionLogin> sessionLoginOf(const std::shared_ptr<Identity>& identity) {
    auto* holder = dynamic_cast<const CloudSessionHolder*>(identity.get());
    return holder ? holder->sessionLogin() : nullptr;
}

}  // namespace services

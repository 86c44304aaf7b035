// The cloud client's session behind a game identity: the one qvs::Identity of
// the process, which the real payment, assets and push services are made over,
// and the login that the game's cloud objects share on it.
#pragma once

#include <memory>

#include <GameLua/services/Identity.h>

namespace qvs {
class IdentitySessionBase;
}

namespace services {

class SessionLogin;

// Implemented by the identities that wrap a cloud session.
class CloudSessionHolder {
public:
    virtual ~CloudSessionHolder() = default;
    // The session the cloud services are made over.
    virtual std::shared_ptr<qvs::IdentitySessionBase> cloudSession() const = 0;
    // The login shared by the objects over the session (and the qvs::Identity it
    // logs in); null when the session logs itself in on demand.
    virtual std::shared_ptr<SessionLogin> sessionLogin() const { return nullptr; }
};

// The session behind identity; null for a stand-in identity or none.
std::shared_ptr<qvs::IdentitySessionBase> cloudSessionOf(const std::shared_ptr<Identity>& identity);
// The shared login behind identity; null when there is none.
std::shared_ptr<SessionLogin> sessionLoginOf(const std::shared_ptr<Identity>& identity);

}  // namespace services

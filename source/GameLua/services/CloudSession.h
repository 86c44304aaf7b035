// The cloud client's session behind a game identity: the one qvs::Identity of
// the process, which the real payment, assets and push services are made over.
#pragma once

#include <memory>

#include <GameLua/services/Identity.h>

namespace qvs {
class IdentitySessionBase;
}

namespace services {

// Implemented by the identities that wrap a cloud session.
class CloudSessionHolder {
public:
    virtual ~CloudSessionHolder() = default;
    virtual std::shared_ptr<qvs::IdentitySessionBase> cloudSession() const = 0;
};

// The session behind identity; null for a stand-in identity or none.
std::shared_ptr<qvs::IdentitySessionBase> cloudSessionOf(const std::shared_ptr<Identity>& identity);

}  // namespace services

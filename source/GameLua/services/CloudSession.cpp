#include <GameLua/services/CloudSession.h>

namespace services {

std::shared_ptr<qvs::IdentitySessionBase> cloudSessionOf(const std::shared_ptr<Identity>& identity) {
    auto* holder = dynamic_cast<const CloudSessionHolder*>(identity.get());
    return holder ? holder->cloudSession() : nullptr;
}

}  // namespace services

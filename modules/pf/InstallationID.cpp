// The installation id in the registry.
#include <pf/InstallationID.h>

#include <pf/UUID.h>
#include <util/RegistryAccessor.h>

namespace pf {

// Looks up the id by reference into the registry, so assigning a fresh UUID over a missing or
// non-string value stores it there.
std::string getInstallationID() {
    util::RegistryAccessor accessor;
    util::JSON& id = accessor.getRegistry()["tesslo"]["installationID"];
    if (id.type() != util::JSON::Type::String) id = util::JSON(UUID().generate());
    return id.asString();
}

std::string getDeviceID() { return std::string(); }

}  // namespace pf

#include <identity/AccountUUID.h>

#include <core/Log.h>

#include <pf/InstallationID.h>
#include <pf/UUID.h>
#include <util/RegistryAccessor.h>

namespace qvs {

namespace {

// An "id" member that is not an object is replaced: it is this code's own key.
void store(util::JSON& registry, const std::string& uuid) {
    util::JSON& id = registry["id"];
    if (id.type() != util::JSON::Type::Object) id = util::JSON(util::JSON::Type::Object);
    id["accountUUID"] = uuid;
}

}  // namespace

std::string getAccountUUID() {
    util::RegistryAccessor accessor;
    if (const util::JSON* id = accessor.getRegistry().tryGet("id"))
        if (const std::string* uuid = id->tryGetString("accountUUID")) return *uuid;
    // Read before taking references: it inserts into the same tree.
    const std::string installationId = pf::getInstallationID();
    store(accessor.getRegistry(), installationId);
    return installationId;
}

void generateNewAccountUUID() {
    util::RegistryAccessor accessor;
    const std::string uuid = pf::UUID().generate();
    store(accessor.getRegistry(), uuid);
    log("Identity", "identity/AccountUUID", "generateNewAccountUUID", __LINE__, "Generating New Account UUID : %s",
        uuid.c_str());
}

}  // namespace qvs

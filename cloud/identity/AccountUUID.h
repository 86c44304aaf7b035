// The account UUID, the installation id of the device login: kept in the registry
// at "id" > "accountUUID", first equal to pf::getInstallationID.
#pragma once

#include <string>

namespace qvs {

std::string getAccountUUID();
// Stores a new random UUID (a guest account became a registered one).
void generateNewAccountUUID();

}  // namespace qvs

// The installation id, made once per installation and kept in the registry under
// "tesslo" > "installationID"; and the legacy device id, which this platform lacks.
#pragma once

#include <string>

namespace pf {

// The stored id; a fresh pf::UUID text when none (or a non-string) is stored.
// Registry and JSON exceptions pass to the caller. Any thread.
std::string getInstallationID();

// Always "".
std::string getDeviceID();

}  // namespace pf

// The application's version text from the bundle's info file.
#pragma once

#include <string>

namespace pf {

// The bundle's short version string; "" when missing.
std::string getAppVersion();
// Always true.
bool isAppVersionAvailable();

}  // namespace pf

// The application's version text from the bundle's info file, and the
// comparison of dotted version texts.
#pragma once

#include <string>

namespace pf {

// The bundle's short version string; "" when missing.
std::string getAppVersion();
// Always true.
bool isAppVersionAvailable();

// Numeric comparison of dotted versions ("7.0.3" against "7.1"); missing parts
// count as 0. Negative, 0 or positive as a is before, equal to or after b.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace pf

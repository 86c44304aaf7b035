// The application's version from the bundle's info file.
#include <pf/AppVersion.h>

#include <bundle/BundleInfo.h>

namespace pf {

std::string getAppVersion() { return platform::BundleInfo::loadMain().version(); }

bool isAppVersionAvailable() { return true; }

}  // namespace pf

// The application's version from the bundle's info file.
#include <pf/AppVersion.h>

#include <cstdlib>

#include <bundle/BundleInfo.h>

namespace pf {

std::string getAppVersion() { return platform::BundleInfo::loadMain().version(); }

bool isAppVersionAvailable() { return true; }

int compareVersions(const std::string& a, const std::string& b) {
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    while (*pa || *pb) {
        char* end = nullptr;
        const unsigned long va = std::strtoul(pa, &end, 10);
        pa = end;
        const unsigned long vb = std::strtoul(pb, &end, 10);
        pb = end;
        if (va != vb) return va < vb ? -1 : 1;
        // Skip the separator (or anything that is not a digit) before the next part.
        while (*pa && (*pa < '0' || *pa > '9')) ++pa;
        while (*pb && (*pb < '0' || *pb > '9')) ++pb;
    }
    return 0;
}

}  // namespace pf

// The store's hosts and token, process-wide.
#include <pf/StoreSettings.h>

namespace pf {
namespace {

StoreSettings& settings() {
    static StoreSettings s;
    return s;
}

}  // namespace

std::string StoreSettings::defaultAffiliateToken() {
    // Two halves joined at run time, so the token is never one literal in the binary.
    const char first[] = {'p', 'l', 'm', '\0'};
    const char second[] = {'0', '4', '2', '\0'};
    return std::string(first) + second;
}

const StoreSettings& StoreSettings::current() { return settings(); }

void StoreSettings::setCurrent(const StoreSettings& s) { settings() = s; }

}  // namespace pf

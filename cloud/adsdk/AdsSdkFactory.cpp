// The adapters' name table, with the four networks in it from the first use.
#include <adsdk/AdsSdkFactory.h>

#include <map>

#include <adsdk/AdColonySdk.h>
#include <adsdk/FBAudienceNetworkSdk.h>
#include <adsdk/UnityAdsSdk.h>
#include <adsdk/VungleSdk.h>

namespace qvs {
namespace ads {
namespace {

// Filled on the first call, so it does not depend on the start-up order of other files, and not
// destroyed, so it stays usable until the process ends.
std::map<std::string, AdsSdkFactory::CreateSdk>& table() {
    static auto* t = new std::map<std::string, AdsSdkFactory::CreateSdk>{
        {"AdColonySdk", &AdColonySdk::createSdk},
        {"FBAudienceNetworkSdk", &FBAudienceNetworkSdk::createSdk},
        {"UnityAdsSdk", &UnityAdsSdk::createSdk},
        {"VungleSdk", &VungleSdk::createSdk},
    };
    return *t;
}

}  // namespace

void AdsSdkFactory::registerSdk(const std::string& className, CreateSdk factory) {
    if (factory)
        table()[className] = std::move(factory);
    else
        table().erase(className);
}

std::shared_ptr<AdsSdkInterface> AdsSdkFactory::createSdk(const std::string& className, int type) {
    // Looked up with find, because operator[] would add an empty factory for an unknown name, and
    // calling that throws.
    auto it = table().find(className);
    if (it == table().end()) return nullptr;
    return it->second(type);
}

}  // namespace ads
}  // namespace qvs

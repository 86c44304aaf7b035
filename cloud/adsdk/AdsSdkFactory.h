// The adapters by class name ("AdColonySdk", ...): a table from name to
// factory in place of a run-time class lookup. The four network adapters are
// in it in every build. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <adsdk/AdsSdkInterface.h>

namespace qvs {
namespace ads {

class AdsSdkFactory {
public:
    // type: a qvs::ads::AdsSdk::Type; null when the network has no adapter for it.
    using CreateSdk = std::function<std::shared_ptr<AdsSdkInterface>(int type)>;

    // Replaces the entry of className; an empty factory removes it.
    static void registerSdk(const std::string& className, CreateSdk factory);
    // Null for a name without an entry, or when the factory makes nothing.
    static std::shared_ptr<AdsSdkInterface> createSdk(const std::string& className, int type);
};

}  // namespace ads
}  // namespace qvs

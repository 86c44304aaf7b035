// A network adapter as the bridge drives it. A load ends, sooner or later, in
// exactly one onAdReady (an onAdError before every failure); poke answers at
// once with the current availability; present leads to onAdShown and later
// onAdHidden, or reports its failure. Main thread.
#pragma once

#include <map>
#include <string>

namespace qvs {
namespace ads {

class AdsSdkInterfaceDelegate;

class AdsSdkInterface {
public:
    // The network's settings: every value a string.
    using Settings = std::map<std::string, std::string>;

    virtual ~AdsSdkInterface() = default;
    // Not owned; null stops every report.
    virtual void setDelegate(AdsSdkInterfaceDelegate* delegate) = 0;
    virtual void load(const Settings& settings) = 0;
    virtual void poke() = 0;
    virtual void present() = 0;
    virtual void dismiss() = 0;
};

}  // namespace ads
}  // namespace qvs

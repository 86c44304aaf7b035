// The ads object ("native_WexelAds"): the ads service, its custom parameters and
// its session across activations.
#pragma once

#include <map>
#include <string>

class WexelAds {
public:
    virtual ~WexelAds() = default;
    virtual void initializeAdsService() = 0;
    virtual void setCustomParameters(const std::map<std::string, std::string>& parameters) = 0;
    virtual void setActive(bool active) = 0;
};

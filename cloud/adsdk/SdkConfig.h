// The "sdkConfig" of an other-network ad: a JSON array whose first element
// names the network and carries its settings and tracking ids.
#pragma once

#include <map>
#include <string>

namespace qvs {
namespace ads {

struct SdkConfig {
    bool isArray = false;  // the text was a JSON array
    bool isEmpty = false;  // ... without elements
    std::string sdk;
    // Compact JSON text of the settings with "sessionDepth" (when the ad has
    // one) and "wexelSdkVersion" added; "" when the element had no "config".
    std::string config;
    std::string adId;
    std::string linkId;

    // Reads text for the ad whose parameters are ad. A JSON fault (bad text, a
    // value of the wrong type) is logged, and what was read before it is kept;
    // text that is not UTF-8 (in the sdkConfig or the ad's "sessionDepth") is
    // logged and nothing of it is kept.
    static SdkConfig read(const std::string& text, const std::map<std::string, std::string>& ad);
};

}  // namespace ads
}  // namespace qvs

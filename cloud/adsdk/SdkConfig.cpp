/*
 * Turns the sdkConfig text into an SdkConfig within one try block. The fields are filled in a
 * fixed order (array flags, sdk, config, adId, linkId), so a fault partway leaves the later ones
 * at their defaults: an adId of the wrong type still leaves sdk and config usable.
 */
#include <adsdk/SdkConfig.h>

#include <ads/Config.h>
#include <core/Log.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {

SdkConfig SdkConfig::read(const std::string& text, const std::map<std::string, std::string>& ad) {
    SdkConfig out;
    try {
        const util::JSON root = util::JSON::parse(text);
        // The settings are written again for the adapter: text that could not be
        // is refused here as a whole, before anything of it is kept.
        root.checkText();
        auto depth = ad.find("sessionDepth");
        // Checked before any field is set, because the depth is written into the settings text
        // further down, when sdk has already been kept.
        if (depth != ad.end()) util::JSON(depth->second).checkText();
        const util::JSON::Array& list = root.asArray();
        out.isArray = true;
        if (list.empty()) {
            out.isEmpty = true;
            return out;
        }
        const util::JSON& first = list[0];
        first.checkType(util::JSON::Type::Object);
        if (const util::JSON* sdk = first.tryGet("sdk")) out.sdk = sdk->asString();
        if (const util::JSON* config = first.tryGet("config")) {
            // A copy, since the parsed tree is const and two members are added.
            util::JSON settings = *config;
            if (depth != ad.end()) settings["sessionDepth"] = util::JSON(depth->second);
            settings["wexelSdkVersion"] = util::JSON(Config::getSdkVersion());
            out.config = settings.toString();
        }
        if (const util::JSON* adId = first.tryGet("adId")) out.adId = adId->asString();
        if (const util::JSON* linkId = first.tryGet("linkId")) out.linkId = linkId->asString();
        qvs::log("Ads/AdsSdkView", __FILE__, "load", __LINE__, "Add %s", out.sdk.c_str());
    } catch (const lang::Exception& e) {
        lang::log::log("Ads/AdsSdkView", __FILE__, "load", __LINE__, lang::log::ERROR, "Error parsing sdkConfig: %s",
                       e.what());
    }
    return out;
}

}  // namespace ads
}  // namespace qvs

// The installation's one conversion post, "track/download", after the session
// login; the registry's "ads" > "conversionTracked" keeps it from later runs.
#include <ads/detail/AdsImpl.h>

#include <exception>

#include <ads/AdsRequest.h>
#include <ads/Config.h>
#include <core/Exception.h>
#include <core/FormDataBody.h>
#include <core/IdentitySessionBase.h>
#include <core/Log.h>
#include <core/Utils.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

namespace qvs {

namespace {
const char* TAG = "Ads/ConversionTracking";
}

// Moves conversionState from 0 (nothing sent) to 1 (post under way) to 2 (done). A failed post
// sets it back to 0, so a later call tries again, while a call made in state 1 or 2 returns at
// once.
void Ads::Impl::trackConversion() {
    if (conversionState.load() != 0) return;
    std::shared_ptr<IdentitySessionBase> identity = config->getIdentity();
    if (!identity) {
        const char* message = "Identity parameter cannot be null";
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s", message);
        throw Exception(message);
    }
    try {
        util::RegistryAccessor accessor;
        util::JSON& adsEntry = accessor.getRegistry()["ads"];
        if (adsEntry.isNull()) adsEntry = util::JSON(util::JSON::Type::Object);
        // The presence of the member decides, not its value.
        if (adsEntry.has("conversionTracked")) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Conversion already tracked, doing nothing");
            conversionState = 2;
            return;
        }
    } catch (const std::exception& e) {
        // An unreadable registry is only logged: the conversion then counts as not yet tracked and
        // the post goes ahead.
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to read registry: %s",
                       e.what());
    }
    // The state is still 0 here, so the next call after the login gets past the first check.
    if (identity->getAccountId().empty()) {
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Session login not yet done, retrying later.");
        return;
    }
    // Set before the post is handed over, so that the callbacks have the last word on the state;
    // set afterwards, it could overwrite a 0 or 2 they had stored.
    conversionState = 1;
    ServiceRequest request = ads::makeServiceRequest("track/download");
    FormData form;
    form.add("did", Utils::getDeviceId());
    const std::map<std::string, std::string> device = ads::Config::getDeviceParameters();
    // Without device parameters "cs" is left out rather than sent as an empty object.
    if (!device.empty()) form.add("cs", util::JSON(device).toString());
    request.setBody(FormDataBody(form));
    httpPost(
        identity, request,
        [this](const net::HttpResponse&& r) {
            if (r.statusCode != 200) {
                lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed with status: %d",
                               r.statusCode);
                conversionState = 0;
                return;
            }
            try {
                util::RegistryAccessor accessor;
                accessor.getRegistry()["ads"]["conversionTracked"] = util::JSON(true);
            } catch (const std::exception& e) {
                // A failed write does not undo the post: the state still becomes 2, which keeps
                // this service object from posting again.
                lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to write registry: %s",
                               e.what());
            }
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Conversion successfully tracked");
            conversionState = 2;
        },
        [this](const net::HttpError&& e) {
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed: %s", e.message.c_str());
            conversionState = 0;
        },
        false);
}

}  // namespace qvs

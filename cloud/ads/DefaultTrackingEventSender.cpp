/*
 * Turns one pixel address into a request and hands it to the shared service, returning without
 * waiting for an answer. Of the two handlers, only the failure one does anything.
 */
#include <ads/DefaultTrackingEventSender.h>

#include <ads/AdRequester.h>
#include <core/AsyncServiceBase.h>
#include <core/Request.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>

namespace qvs {
namespace ads {

void DefaultTrackingEventSender::track3rdParty(const std::string& uri) {
    Request request(uri);
    // No empty "User-Agent" line goes out when the platform gave no agent.
    const std::string agent = AdRequester::getUserAgentHeader();
    if (!agent.empty()) request.addHeader(agent);
    // The failure handler copies uri because the caller's string may be gone by the time it runs.
    service_.httpGet(
        request, [](const net::HttpResponse&&) {},
        [uri](const net::HttpError&& e) {
            lang::log::log("Ads/DefaultTrackingEventSender", __FILE__, __func__, __LINE__, lang::log::ERROR,
                           "Failed to send 3rd party tracking event: %s. URI: %s", e.message.c_str(), uri.c_str());
        },
        false);
}

}  // namespace ads
}  // namespace qvs

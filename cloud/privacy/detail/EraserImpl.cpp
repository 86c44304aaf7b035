/*
 * Asks the server for the player's erasure and cancels it, with one HTTP request each. The
 * handlers reduce the response to an Erasure or an error text, then post a closure that calls the
 * caller's function with it. Unlike the consents service, this one gives a 400 no code of its own.
 */
#include <privacy/detail/EraserImpl.h>

#include <exception>

#include <core/JsonBody.h>
#include <core/ServiceRequest.h>
#include <lang/Analytics.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>

namespace qvs {

Eraser::Impl::Impl(std::shared_ptr<IdentitySessionBase> identity)
    : AsyncServiceBase("Eraser"), identity_(std::move(identity)) {}

Eraser::Impl::~Impl() {
    // Done here, while this class's members still exist, because the handlers use this object.
    unlinkRun();
    stopThread();
}

void Eraser::Impl::getErasureState(const OnErasure& onSuccess, const OnError& onError) {
    ServiceRequest request("erasure", "1", "player", true);
    request.setBody(JsonBody());
    httpGet(
        identity_, request,
        [this, onSuccess, onError](const net::HttpResponse&& response) {
            // A 404 is an answer, not an error: the caller gets a default Erasure through
            // onSuccess.
            if (response.statusCode == 404) {
                post([onSuccess] { onSuccess(Erasure()); });
                return;
            }
            if (response.statusCode == 200) {
                // Declared outside the try so that the closure below can copy it once parsing has
                // succeeded.
                Erasure erasure;
                try {
                    erasure = parseErasure(response.body);
                } catch (const std::exception& e) {
                    const std::string message = e.what();
                    post([onError, message] { onError(INVALID_RESPONSE, message); });
                    return;
                }
                post([onSuccess, erasure] { onSuccess(erasure); });
                return;
            }
            // Any status other than 200 and 404 ends here, even a 204, with the body as the
            // message.
            const std::string body = response.body;
            post([onError, body] { onError(INVALID_RESPONSE, body); });
        },
        [this, onError](const net::HttpError&& error) {
            const std::string message = error.message;
            post([onError, message] { onError(REQUEST_FAILED, message); });
        },
        false);
}

void Eraser::Impl::cancelErasure(const std::function<void()>& onSuccess, const OnError& onError) {
    ServiceRequest request("erasure", "1", "player/cancel", true);
    request.setBody(JsonBody());
    // Sent before the request, so a cancellation that then fails is counted too.
    lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "erasure_canceled"}});
    httpPut(
        identity_, request,
        [this, onSuccess, onError](const net::HttpResponse&& response) {
            // A 404 is a failure here, unlike in getErasureState; the body of a success is
            // ignored.
            if (response.statusCode == 200 || response.statusCode == 204) {
                post([onSuccess] { onSuccess(); });
                return;
            }
            const std::string body = response.body;
            post([onError, body] { onError(INVALID_RESPONSE, body); });
        },
        [this, onError](const net::HttpError&& error) {
            const std::string message = error.message;
            post([onError, message] { onError(REQUEST_FAILED, message); });
        },
        false);
}

}  // namespace qvs

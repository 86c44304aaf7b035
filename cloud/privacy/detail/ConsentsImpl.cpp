/*
 * Sends the two consents requests, which share one path and differ in method, and turns each HTTP
 * outcome into one callback. The handlers never call the caller's functions directly: they parse
 * or copy what they need from the response, then post a closure holding it. Parsing comes before
 * posting, so a malformed answer ends in onError and not in onSuccess.
 */
#include <privacy/detail/ConsentsImpl.h>

#include <algorithm>
#include <exception>
#include <map>

#include <core/Application.h>
#include <core/JsonBody.h>
#include <core/ServiceRequest.h>
#include <lang/Analytics.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <util/JSON.h>

namespace qvs {

namespace {

ServiceRequest consentsRequest() { return ServiceRequest("consent", "1", "player/consents", true); }

}  // namespace

Consents::Impl::Impl(std::shared_ptr<IdentitySessionBase> identity)
    : AsyncServiceBase("Consents"), identity_(std::move(identity)) {}

Consents::Impl::~Impl() {
    // Both steps belong in this body: the handlers use this object, and its own members are
    // already gone when the base destructor runs.
    unlinkRun();
    stopThread();
}

void Consents::Impl::getConsents(const std::string& locale, const OnConsents& onSuccess, const OnError& onError) {
    ServiceRequest request = consentsRequest();
    // "zh_Hant_TW" is sent as "zh-Hant-TW". When the device has no language either, the parameter
    // is left out.
    std::string tag = locale.empty() ? Application::getLocale() : locale;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (!tag.empty()) request.addParameter({"locale", tag});
    httpGet(
        identity_, request,
        [this, onSuccess, onError](const net::HttpResponse&& response) {
            // A 204 is no success here, since it brings no list.
            if (response.statusCode == 200) {
                // Shared so that copies of the posted closure copy a pointer and not the whole
                // list.
                std::shared_ptr<const std::vector<Consent>> list;
                try {
                    list = std::make_shared<const std::vector<Consent>>(parseConsents(response.body));
                } catch (const std::exception& e) {
                    lang::log::log("Consents", __FILE__, __func__, __LINE__, lang::log::ERROR,
                                   "Failed to parse consents: %s", e.what());
                    // Copied because e ends with this block, before the closure runs.
                    const std::string message = e.what();
                    post([onError, message] { onError(INVALID_RESPONSE, message); });
                    return;
                }
                post([onSuccess, list] { onSuccess(*list); });
                return;
            }
            // A 400 is told apart, while a 204 or 500 becomes INVALID_RESPONSE; the body serves as
            // the message.
            const ErrorCode code = response.statusCode == 400 ? BAD_REQUEST : INVALID_RESPONSE;
            const std::string body = response.body;
            post([onError, code, body] { onError(code, body); });
        },
        [this, onError](const net::HttpError&& error) {
            const std::string message = error.message;
            post([onError, message] { onError(REQUEST_FAILED, message); });
        },
        false);
}

void Consents::Impl::updateAnswer(const std::string& consentId, const std::string& version, Answer answer,
                                  const std::function<void()>& onSuccess, const OnError& onError) {
    ServiceRequest request = consentsRequest();
    // The map sorts its keys, which fixes the body's order: answer, id, version.
    std::map<std::string, std::string> fields{
        {"answer", answerText(answer)}, {"id", consentId}, {"version", version}};
    request.setBody(JsonBody(util::JSON(fields)));
    // Added after the body was built, so the event has this member and the request does not.
    fields["gdpr_event"] = "consent_answer_updated";
    // Sent before the request, so it counts attempts and not recorded answers.
    lang::analytics::analyticsEvent("gdpr_api", fields);
    httpPost(
        identity_, request,
        [this, onSuccess, onError](const net::HttpResponse&& response) {
            const int status = response.statusCode;
            // The body of a success is not read, so an empty 204 is as good as a 200.
            if (status == 200 || status == 204) {
                post([onSuccess] { onSuccess(); });
                return;
            }
            const ErrorCode code = status == 400 ? BAD_REQUEST : INVALID_RESPONSE;
            const std::string body = response.body;
            post([onError, code, body] { onError(code, body); });
        },
        [this, onError](const net::HttpError&& error) {
            const std::string message = error.message;
            post([onError, message] { onError(REQUEST_FAILED, message); });
        },
        false);
}

}  // namespace qvs

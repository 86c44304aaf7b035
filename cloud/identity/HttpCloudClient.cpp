/*
 * Wraps the shared HttpClient so that a request is tied to a session that can renew its own token.
 * post() checks for a token, builds the body once, and gathers the session's headers for each
 * send, so a retry carries the token of the new login. Failures leave as exceptions, and a
 * returned response is therefore a 2xx.
 */
#include <identity/HttpCloudClient.h>

#include <core/Exception.h>
#include <identity/IdentityBase.h>
#include <lang/Log.h>

namespace qvs {

HttpCloudClient::HttpCloudClient() : client_(HttpClient::getInstance()) {}

bool HttpCloudClient::checkAccessTokenNotEmpty(IdentitySessionBase& session) {
    if (!session.getAccessToken().empty()) return true;
    // IdentityLevel2 answers NO_ACCESS_TOKEN here and so throws, while Identity answers
    // LOGIN_FIRST unless its refresh token is empty too.
    switch (session.whenAccessTokenMissing(true)) {
        case IdentitySessionBase::NO_TOKENS:
            lang::log::log("HttpCloudClient", "identity/HttpCloudClient", "checkAccessTokenNotEmpty", __LINE__,
                           lang::log::WARNING, "Failed to send http request: access and refresh tokens are empty.");
            throw Exception("HttpCloudClient: access and refresh tokens are empty");
        case IdentitySessionBase::NO_ACCESS_TOKEN:
            lang::log::log("HttpCloudClient", "identity/HttpCloudClient", "checkAccessTokenNotEmpty", __LINE__,
                           lang::log::WARNING, "Failed to send http request: access token is empty.");
            throw Exception("HttpCloudClient: access token is empty");
        case IdentitySessionBase::LOGIN_FIRST: break;
    }
    return false;
}

Request HttpCloudClient::buildRequest(IdentitySessionBase& session, const Request& request) {
    Request built(request);
    for (const std::string& line : session.getHeaders()) built.addHeader(line);
    return built;
}

bool HttpCloudClient::relogin(IdentitySessionBase& session) {
    if (auto* identity = dynamic_cast<IdentityBase*>(&session)) {
        identity->invalidateAccessToken();
        identity->login();
        return true;
    }
    // Identity lands here because it does not derive from IdentityBase; it does the same two steps
    // on its implementation.
    return session.loginAfterRefusal(false);
}

net::HttpResponse HttpCloudClient::post(IdentitySessionBase& session, const ServiceRequest& serviceRequest,
                                        bool silent) {
    const bool ok = checkAccessTokenNotEmpty(session);
    const Request request = serviceRequest.createRequest(session);
    net::HttpResponse response;
    if (ok) response = client_.post(buildRequest(session, request), silent);
    // There is no second retry: 401, login, 200 returns the response, but 401, login, 401 falls
    // through to the throw with code 401.
    if ((!ok || response.statusCode == 401) && relogin(session))
        response = client_.post(buildRequest(session, request), silent);
    if (response.statusCode >= 200 && response.statusCode <= 299) return response;
    throw Exception(response.body, response.statusCode);
}

}  // namespace qvs

// Sends a qvs::ServiceRequest for an identity session through the synchronous
// client: the session's header lines added, one login again when the token is
// missing or the server answers 401, and a qvs::Exception (body, status) for any
// status outside 200..299.
#pragma once

#include <core/HttpClient.h>
#include <core/ServiceRequest.h>
#include <core/IdentitySessionBase.h>

namespace qvs {

class HttpCloudClient {
public:
    HttpCloudClient();

    net::HttpResponse post(IdentitySessionBase& session, const ServiceRequest& request, bool silent);

    // True when the session holds an access token; false when a login must come
    // first. Throws for a session that cannot log in without a token.
    bool checkAccessTokenNotEmpty(IdentitySessionBase& session);
    Request buildRequest(IdentitySessionBase& session, const Request& request);
    // Logs the session in again; false for a session that cannot.
    bool relogin(IdentitySessionBase& session);

private:
    HttpClient& client_;
};

}  // namespace qvs

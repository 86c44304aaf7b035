// Request composition and the default timeout.
#include <core/DefaultTimeout.h>
#include <core/ServiceRequest.h>

#include <core/IdentitySessionBase.h>

namespace qvs {

namespace core {

int getDefaultTimeout() { return 0; }

int effectiveTimeout(int requestTimeout) {
    // Only 0 counts as unset here, so a negative request timeout is returned unchanged.
    if (requestTimeout != 0) return requestTimeout;
    const int fallback = getDefaultTimeout();
    return fallback >= 1 ? fallback : 0;
}

}  // namespace core

ServiceRequest::ServiceRequest(const std::string& service, const std::string& version, const std::string& path,
                               bool appScoped)
    : service_(service), version_(version), path_(path), appScoped_(appScoped), request_("URL_NOT_SET") {}

Request ServiceRequest::createRequest(const IdentitySessionBase& session) const {
    const IdentitySessionParameters& p = session.getServerUrl();
    std::string url = p.serverUrl + "/" + service_ + "/" + version_ + "/";
    // With service "a", version "v1", path "x" and appId "7", the scoped form ends in
    // /a/v1/apps/7/x.
    if (appScoped_) url += "apps/" + p.appId + "/";
    url += path_;
    // A copy is changed, so the stored request keeps its placeholder URL and can serve further
    // sessions.
    Request result(request_);
    result.setUrl(url);
    // An explicit 0 is passed on; a negative value leaves the copied request's own timeout.
    if (timeout_ >= 0) result.setTimeout(timeout_);
    return result;
}

}  // namespace qvs

// The description of one endpoint call (service, version, path, application
// scope, timeout) that becomes a qvs::Request for an identity session.
#pragma once

#include <string>

#include <core/Request.h>

namespace qvs {

class IdentitySessionBase;

class ServiceRequest {
public:
    ServiceRequest(const std::string& service, const std::string& version, const std::string& path, bool appScoped);

    void addParameter(const FormData::Pair& pair) { request_.addParameter(pair); }
    void addHeader(const std::string& line) { request_.addHeader(line); }
    void setBody(const Body& body) { request_.setBody(body); }
    void setTimeout(int ms) { timeout_ = ms; }
    void setVersion(const std::string& version) { version_ = version; }

    // base/service/version/[apps/appId/]path, joined as they are (no escaping, no
    // slash added or removed), with this request's query, headers and body; the
    // timeout when it was set to 0 or more. Reads the session's parameters now.
    Request createRequest(const IdentitySessionBase& session) const;

private:
    std::string service_;
    std::string version_;
    std::string path_;
    bool appScoped_;
    int timeout_ = -1;  // -1: not set
    Request request_;
};

}  // namespace qvs

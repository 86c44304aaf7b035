// Sending, logging and failure mapping of the synchronous client.
#include <core/HttpClient.h>

#include <core/CloudLogSink.h>
#include <core/CloudNetworkAccessProxy.h>
#include <core/DefaultTimeout.h>
#include <core/EngineLog.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <core/LogMask.h>

#include <net/HttpRequestException.h>

#include <stdexcept>

namespace qvs {

namespace {

constexpr const char* TAG = "HttpClient";
constexpr const char* FILE = "core/HttpClient";

// Masking costs a pass over every text: skipped while no one takes the lines.
bool logging() { return isCloudLogWanted(); }

// Does not ask logging() itself, so the caller has to, as logRequest does.
void logHeaders(const char* method, const Request& request) {
    for (const std::string& line : request.getHeaders())
        log(TAG, FILE, "operator()", __LINE__, "Request: %s %s", method, maskSecrets(line).c_str());
}

// The masked texts are passed as %s arguments and not as the format, so percent signs in an
// encoded URL are printed as they are.
void logRequest(const char* method, const Request& request, bool withBody) {
    if (!logging()) return;
    const std::string url = maskSecrets(request.getUrl());
    if (withBody)
        log(TAG, FILE, "createRequest", __LINE__, "Request: %s %s Data:%s", method, url.c_str(),
            maskSecrets(request.getBody()).c_str());
    else
        log(TAG, FILE, "createRequest", __LINE__, "Request: %s %s", method, url.c_str());
    logHeaders(method, request);
}

}  // namespace

// proxy_ is initialised from own_, so own_ must stay declared before it.
HttpClient::HttpClient() : own_(new CloudNetworkAccessProxy), proxy_(own_.get()) {}
HttpClient::~HttpClient() = default;

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;  // guarded one-time initialisation
    return instance;
}

// The client's own transport is reported as null, so the result can be passed back to restore the
// earlier state: the first setProxy(&p) returns null, and setProxy(nullptr) selects own_ again. A
// proxy passed in is not owned and must outlive its use here.
NetworkAccessProxy* HttpClient::setProxy(NetworkAccessProxy* proxy) {
    NetworkAccessProxy* previous = proxy_ == own_.get() ? nullptr : proxy_;
    proxy_ = proxy ? proxy : own_.get();
    return previous;
}

// The silent codes share the sending path of GET and POST and differ only in logging neither the
// request nor the answer. The two delegates reach the transport for the GET codes alone; the other
// methods ignore them.
net::HttpResponse HttpClient::createRequest(int method, const Request& request,
                                            const net::HttpRequest::ProgressDelegate& progress,
                                            const net::HttpRequest::ReceiveDelegate& receive) {
    // A request timeout of 5000 is used as it is; 0 selects the default, which is 0 too.
    const int timeout = core::effectiveTimeout(request.getTimeout());
    try {
        net::HttpResponse response;
        const std::string url = request.getUrl();
        const auto& lines = request.getHeaders();
        switch (method) {
        case GET:
        case GET_SILENT:
            if (method == GET) logRequest("GET", request, false);
            // One delegate is enough to choose the longer overload; the other is then passed along
            // empty.
            response = (progress || receive) ? proxy_->get(url, lines, timeout, progress, receive)
                                             : proxy_->get(url, lines, timeout);
            break;
        case POST:
        case POST_SILENT:
            if (method == POST) logRequest("POST", request, true);
            response = proxy_->post(url, request.getBody(), lines, timeout);
            break;
        case PUT:
            logRequest("PUT", request, true);
            response = proxy_->put(url, request.getBody(), lines, timeout);
            break;
        case DELETE:
            logRequest("DELETE", request, false);
            response = proxy_->del(url, lines, timeout);
            break;
        case HEAD:
            logRequest("HEAD", request, false);
            response = proxy_->head(url, lines, timeout);
            break;
        default:
            // Leaves the default-constructed response, which still goes through the answer logging
            // below.
            break;
        }
        // logging() is asked again here so that a large body is not masked when nobody takes the
        // line.
        if (method == GET_SILENT || method == POST_SILENT || !logging()) return response;
        log(TAG, FILE, "createRequest", __LINE__, "Response: %d %s\n", response.statusCode,
            maskSecrets(response.body).c_str());
        return response;
    } catch (const net::HttpRequestException& e) {
        throw Exception(std::string("HTTP Exception: ") + e.what(), -1);
    } catch (const Exception&) {
        // Leaves unchanged, so a code such as an HTTP status survives; wrapping it like the others
        // would set the code to -1 and prefix the message.
        throw;
    } catch (const std::exception& e) {
        // Covers the remaining standard exceptions, while a thrown type not derived from
        // std::exception passes through untranslated.
        throw Exception(std::string("Standard exception: ") + e.what(), -1);
    }
}

net::HttpResponse HttpClient::send(const Request& request, int method,
                                   const net::HttpRequest::ProgressDelegate& progress,
                                   const net::HttpRequest::ReceiveDelegate& receive) {
    return createRequest(method, request, progress, receive);
}

// Silence affects the log only: failures are thrown just as for a logged POST.
net::HttpResponse HttpClient::post(const Request& request, bool silent) {
    return createRequest(silent ? POST_SILENT : POST, request, nullptr, nullptr);
}

}  // namespace qvs

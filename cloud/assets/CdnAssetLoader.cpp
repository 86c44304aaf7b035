/*
 * Sends one GET for an asset, passes the body block by block to the caller's writer, and reduces
 * the end of the request to an Outcome. Completion and failure have separate handlers, so callers
 * can tell an error answer from a cut transfer. Checking and placing the file is left to the
 * loaders.
 */
#include <assets/CdnAssetLoader.h>

#include <core/AsyncServiceBase.h>
#include <core/HttpDataWriter.h>
#include <lang/Log.h>
#include <net/AsyncHttpRequest.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>

namespace qvs {
namespace assets {

namespace {
// In milliseconds: 3600000 / 1000 / 60 = 60 minutes for one request.
const long long TIMEOUT_MS = 3600000;
}

CdnAssetLoader::CdnAssetLoader(core::AsyncServiceBase& service) : service_(service) {}
CdnAssetLoader::~CdnAssetLoader() = default;

void CdnAssetLoader::load(const std::string& url, int n, const std::shared_ptr<core::HttpDataWriter>& writer,
                          const std::vector<std::string>& headers, const std::function<void(bool)>& callback) {
    loadWithOutcome(url, n, writer, headers, [callback](const Outcome& o) { callback(o.ok); });
}

void CdnAssetLoader::loadWithOutcome(const std::string& url, int, const std::shared_ptr<core::HttpDataWriter>& writer,
                                     const std::vector<std::string>& headers,
                                     const std::function<void(const Outcome&)>& callback) {
    net::AsyncHttpRequest request = net::AsyncHttpRequest::get(url, TIMEOUT_MS);
    for (const std::string& line : headers) request.addHeader(line);
    // The handler shares ownership of the writer, so it outlives the caller's own pointer if need
    // be. Whether a write worked is not looked at here; the loaders ask writer->failed() after the
    // request.
    request.setOnReceive([writer](const void* data, unsigned long size) { writer->writeFunc(data, size); });
    request.setOnComplete([callback](net::HttpResponse&& response) {
        Outcome o;
        o.status = response.statusCode;
        // A 404, for instance, gives ok = false with transportFailure also false. The status is
        // passed on because a 206 body is only a part of the file and a 200 body the whole.
        o.ok = o.status == 200 || o.status == 206;
        callback(o);
    });
    request.setOnFail([callback, url](net::HttpError&& error) {
        lang::log::log("CdnAssetLoader", "assets/CdnAssetLoader", "load", __LINE__, lang::log::ERROR,
                       "Unable to load resource %s + Error: %s (%d)", url.c_str(), error.message.c_str(), error.code);
        // status stays 0 and ok stays false; transportFailure is what lets LoadAssetFromBeginning
        // keep the bytes received so far.
        Outcome o;
        o.transportFailure = true;
        callback(o);
    });
    request.submit(service_.queue());
}

}  // namespace assets
}  // namespace qvs

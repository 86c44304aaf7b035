// Downloading the body of an HTTP file stream.
#include <net/HttpFileInputStream.h>

#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>

namespace net {

// Fetches the whole body during construction, so later reads need no network and a failed download
// means no stream object exists.
HttpFileInputStream::HttpFileInputStream(const std::string& url) : url_(url) {
    HttpRequest request;
    const HttpResponse response = request.get(url);
    // Other success codes are refused too: 204 or 206 throws.
    if (response.statusCode != 200)
        throw HttpRequestException(lang::Format("Creating HttpFileInputStream failed with status: {0} URL: {1}",
                                                response.statusCode, url));
    bytes_.setData(response.body.data(), response.body.size());
}

HttpFileInputStream::~HttpFileInputStream() = default;

}  // namespace net

// The outcome of an HTTP task that got an answer, whatever its status.
#pragma once

#include <string>
#include <vector>

namespace net {

struct HttpResponse {
    int statusCode = 0;  // of the final response; 0 until one arrives
    std::string body;    // stays empty while the task has an onReceive callback
    std::string url;     // absolute URL of the final response, after redirects
    std::vector<std::string> headers;  // "Name: value", one per field
    std::vector<std::string> cookies;  // cookie-file lines stored for url
};

}  // namespace net

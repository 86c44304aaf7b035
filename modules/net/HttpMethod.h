// The HTTP methods a request can use, numbered as the engine stores them.
#pragma once

#include <cstdint>

namespace net {

enum HttpMethod : int32_t { GET = 0, HEAD = 1, POST = 2, PUT = 3, DELETE = 4 };

// "GET", "HEAD", "POST", "PUT" or "DELETE"; "GET" for any other value.
const char* methodString(HttpMethod method);

}  // namespace net

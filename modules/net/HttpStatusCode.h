// HTTP status codes and their status texts.
#pragma once

namespace net {

typedef int HttpStatusCode;

// "200 OK", "404 Not Found", ... for the 40 codes of HTTP/1.1's status
// definitions; "Unidentified HttpStatusCode" for every other value. Static text.
const char* toString(HttpStatusCode code);

}  // namespace net

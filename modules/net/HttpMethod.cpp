// Method strings.
#include <net/HttpMethod.h>

namespace net {

// Returns string literals, so the pointer stays valid for the whole program and nobody has to free
// it.
const char* methodString(HttpMethod method) {
    switch (method) {
        case HEAD: return "HEAD";
        case POST: return "POST";
        case PUT: return "PUT";
        case DELETE: return "DELETE";
        case GET:
        default: return "GET";
    }
}

}  // namespace net

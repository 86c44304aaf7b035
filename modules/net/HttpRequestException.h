// The failure of a blocking HTTP request.
#pragma once

#include <lang/Exception.h>

namespace net {

class HttpRequestException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

}  // namespace net

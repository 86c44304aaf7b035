// The failure of an HTTP task: the transport's error code and its description.
#pragma once

#include <string>
#include <utility>

namespace net {

struct HttpError {
    HttpError(int errorCode, const char* text) : code(errorCode), message(text ? text : "") {}
    // Takes the text over; the source is left empty.
    HttpError(int errorCode, std::string&& text) : code(errorCode), message(std::move(text)) { text.clear(); }

    int code;             // transport code (-1001 timed out, ...); 0 when a blocking call cancelled
    std::string message;  // UTF-8
};

}  // namespace net

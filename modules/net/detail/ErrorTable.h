// The transport's failure codes, as callers branch on them, and the one table
// that maps the transfer library's result codes onto them.
#pragma once

namespace net {
namespace detail {

enum TransportErrorCode {
    ERROR_UNKNOWN = -1,
    ERROR_CANCELLED = -999,
    ERROR_BAD_URL = -1000,
    ERROR_TIMED_OUT = -1001,
    ERROR_UNSUPPORTED_URL = -1002,
    ERROR_CANNOT_FIND_HOST = -1003,
    ERROR_CANNOT_CONNECT_TO_HOST = -1004,
    ERROR_NETWORK_CONNECTION_LOST = -1005,
    ERROR_HTTP_TOO_MANY_REDIRECTS = -1007,
    ERROR_NOT_CONNECTED_TO_INTERNET = -1009,
    ERROR_BAD_SERVER_RESPONSE = -1011,
    ERROR_SECURE_CONNECTION_FAILED = -1200,
    ERROR_SERVER_CERTIFICATE_UNTRUSTED = -1202,
};

struct TransportError {
    int code;
    const char* message;  // fixed English text
};

// The error for a transfer that ended with curlCode (a CURLcode other than
// CURLE_OK); osErrno is the system error of a failed connect (0 when unknown).
TransportError transportError(int curlCode, int osErrno);
// The error of a code of the enumeration above; ERROR_UNKNOWN for others.
TransportError errorForCode(int code);

}  // namespace detail
}  // namespace net

// CURLcode to transport error code and message.
#include <net/detail/ErrorTable.h>

#include <net/detail/Libcurl.h>

#include <cerrno>

namespace net {
namespace detail {

namespace {

// Translates a finished transfer's CURLcode into one of the transport's own codes and pairs it
// with fixed English text. The switch narrows many library results to a few codes, then the table
// is searched for that code's entry. The first entry doubles as the fallback for a code that has
// no row, so ERROR_UNKNOWN must stay at the top. The data is constant, so calls from several
// threads need no lock.
const TransportError MESSAGES[] = {
    {ERROR_UNKNOWN, "An unknown network error occurred"},
    {ERROR_CANCELLED, "The request was cancelled"},
    {ERROR_BAD_URL, "The URL is malformed"},
    {ERROR_TIMED_OUT, "The request timed out"},
    {ERROR_UNSUPPORTED_URL, "The URL's scheme is not supported"},
    {ERROR_CANNOT_FIND_HOST, "No server with the host name of the URL could be found"},
    {ERROR_CANNOT_CONNECT_TO_HOST, "Could not connect to the server"},
    {ERROR_NETWORK_CONNECTION_LOST, "The network connection was lost"},
    {ERROR_HTTP_TOO_MANY_REDIRECTS, "The request was redirected too many times"},
    {ERROR_NOT_CONNECTED_TO_INTERNET, "The network cannot be reached"},
    {ERROR_BAD_SERVER_RESPONSE, "The server's response could not be read"},
    {ERROR_SECURE_CONNECTION_FAILED, "A secure connection to the server could not be made"},
    {ERROR_SERVER_CERTIFICATE_UNTRUSTED, "The server's certificate is not trusted"},
};

int codeFor(int curlCode, int osErrno) {
    switch (curlCode) {
        case CURLE_ABORTED_BY_CALLBACK: return ERROR_CANCELLED;
        case CURLE_URL_MALFORMAT: return ERROR_BAD_URL;
        case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_UNSUPPORTED_URL;
        case CURLE_OPERATION_TIMEDOUT: return ERROR_TIMED_OUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_CANNOT_FIND_HOST;
        case CURLE_COULDNT_CONNECT:
            // Only a failed connect looks at the system error: ENETUNREACH and ENETDOWN point to
            // the network itself, while others, such as ECONNREFUSED or the unknown 0, are put
            // down to the server.
            return osErrno == ENETUNREACH || osErrno == ENETDOWN ? ERROR_NOT_CONNECTED_TO_INTERNET
                                                                 : ERROR_CANNOT_CONNECT_TO_HOST;
        case CURLE_INTERFACE_FAILED: return ERROR_NOT_CONNECTED_TO_INTERNET;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return ERROR_NETWORK_CONNECTION_LOST;
        case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_TOO_MANY_REDIRECTS;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING: return ERROR_BAD_SERVER_RESPONSE;
        // Certificate rejection is kept apart from the handshake and setup failures below, so
        // callers can tell an untrusted server from a TLS connection that could not be made.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return ERROR_SERVER_CERTIFICATE_UNTRUSTED;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT: return ERROR_SECURE_CONNECTION_FAILED;
        // CURLE_OK has no case and would come out as unknown too, so callers must handle success
        // before they ask.
        default: return ERROR_UNKNOWN;
    }
}

}  // namespace

TransportError errorForCode(int code) {
    for (const TransportError& e : MESSAGES)
        if (e.code == code) return e;
    return MESSAGES[0];
}

TransportError transportError(int curlCode, int osErrno) { return errorForCode(codeFor(curlCode, osErrno)); }

}  // namespace detail
}  // namespace net

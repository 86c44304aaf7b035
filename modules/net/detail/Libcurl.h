// libcurl's functions as the transport calls them: the library is opened (and
// globally initialised) at the first call, so a program that never sends a
// request never maps libcurl and its TLS, Kerberos and LDAP dependencies.
// Thread-safe; the library stays loaded to the exit.
#pragma once

#include <curl/curl.h>

namespace net {
namespace detail {
namespace libcurl {

// True once libcurl is open; false (with the loader's reason) when it cannot be
// opened, in which case every function below fails as curl does on a refused
// handle: the makers return null, the others an error code or a no-op.
bool available(const char** reason = nullptr);

CURL* easy_init();
CURLcode easy_setopt(CURL* easy, CURLoption option, ...);
CURLcode easy_getinfo(CURL* easy, CURLINFO info, ...);
void easy_cleanup(CURL* easy);
const char* easy_strerror(CURLcode code);

CURLM* multi_init();
CURLMcode multi_setopt(CURLM* multi, CURLMoption option, ...);
CURLMcode multi_add_handle(CURLM* multi, CURL* easy);
CURLMcode multi_remove_handle(CURLM* multi, CURL* easy);
CURLMcode multi_socket_action(CURLM* multi, curl_socket_t fd, int mask, int* running);
CURLMsg* multi_info_read(CURLM* multi, int* left);
CURLMcode multi_cleanup(CURLM* multi);
const char* multi_strerror(CURLMcode code);

CURLSH* share_init();
CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, ...);
CURLSHcode share_cleanup(CURLSH* share);

curl_slist* slist_append(curl_slist* list, const char* text);
void slist_free_all(curl_slist* list);

CURLU* url();
CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags);
CURLUcode url_get(const CURLU* u, CURLUPart part, char** text, unsigned int flags);
void url_cleanup(CURLU* u);
void free(void* p);

}  // namespace libcurl
}  // namespace detail
}  // namespace net

// Opens libcurl with the dynamic loader at the first call and forwards to it.
// The variadic option setters read their one argument by the type the option
// number encodes, as curl itself does, and pass it on as that type.
#include <net/detail/Libcurl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

#include <lang/SharedLibrary.h>

#ifndef PLUMORA_LIBCURL_SONAME
// Stands between the transport and a libcurl opened at run time. The first wrapper called loads
// the library, binds its functions into one table and initialises libcurl globally; later calls
// read that constant table. A wrapper checks the table's open flag before using a pointer, and
// otherwise returns null, an error code or nothing, so callers need no check of their own. A
// failed load is remembered as well and is not tried again in the same process. Defining the macro
// at build time replaces the library name.
#define PLUMORA_LIBCURL_SONAME "libcurl.so.4"
#endif

namespace net {
namespace detail {
namespace libcurl {

namespace {

using Function = void (*)();

// The function table and the outcome of loading. The pointers may be called only while open is
// true; before that some or all of them are null. While open is false, reason holds the text that
// available() and the strerror wrappers hand out.
struct Api {
    bool open = false;
    const char* reason = "libcurl is not loaded";
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    CURLM* (*multi_init)();
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_socket_action)(CURLM*, curl_socket_t, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
    const char* (*multi_strerror)(CURLMcode);
    CURLSH* (*share_init)();
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
    CURLSHcode (*share_cleanup)(CURLSH*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*url_cleanup)(CURLU*);
    void (*free)(void*);
};

using lang::bindSymbol;

Api loadApi() {
    Api api{};
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // libcurl's symbols from resolving references in libraries loaded afterwards.
    void* library = dlopen(PLUMORA_LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's own message names the file and the cause; kept for good.
        static std::string loaderMessage;
        // dlerror clears its message when read, so it is fetched once, before any other loader
        // call. It may be null, which the fallback text covers.
        const char* why = dlerror();
        loaderMessage = std::string(PLUMORA_LIBCURL_SONAME " could not be loaded: ") + (why ? why : "not found");
        api.reason = loaderMessage.c_str();
        return api;
    }
    // The chain stops at the first name that fails to bind, leaving the later pointers null. A new
    // wrapper needs both a field in Api and a line here, or its pointer stays null although open
    // becomes true.
    const bool all = bindSymbol(library, "curl_global_init", api.global_init) &&
                     bindSymbol(library, "curl_easy_init", api.easy_init) &&
                     bindSymbol(library, "curl_easy_setopt", api.easy_setopt) &&
                     bindSymbol(library, "curl_easy_getinfo", api.easy_getinfo) &&
                     bindSymbol(library, "curl_easy_cleanup", api.easy_cleanup) &&
                     bindSymbol(library, "curl_easy_strerror", api.easy_strerror) &&
                     bindSymbol(library, "curl_multi_init", api.multi_init) &&
                     bindSymbol(library, "curl_multi_setopt", api.multi_setopt) &&
                     bindSymbol(library, "curl_multi_add_handle", api.multi_add_handle) &&
                     bindSymbol(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                     bindSymbol(library, "curl_multi_socket_action", api.multi_socket_action) &&
                     bindSymbol(library, "curl_multi_info_read", api.multi_info_read) &&
                     bindSymbol(library, "curl_multi_cleanup", api.multi_cleanup) &&
                     bindSymbol(library, "curl_multi_strerror", api.multi_strerror) &&
                     bindSymbol(library, "curl_share_init", api.share_init) &&
                     bindSymbol(library, "curl_share_setopt", api.share_setopt) &&
                     bindSymbol(library, "curl_share_cleanup", api.share_cleanup) &&
                     bindSymbol(library, "curl_slist_append", api.slist_append) &&
                     bindSymbol(library, "curl_slist_free_all", api.slist_free_all) &&
                     bindSymbol(library, "curl_url", api.url) && bindSymbol(library, "curl_url_set", api.url_set) &&
                     bindSymbol(library, "curl_url_get", api.url_get) &&
                     bindSymbol(library, "curl_url_cleanup", api.url_cleanup) && bindSymbol(library, "curl_free", api.free);
    if (!all) {
        // An unusable library stays mapped: dlclose of a half-bound one gains nothing.
        api.reason = PLUMORA_LIBCURL_SONAME " lacks a function the transport needs";
        return api;
    }
    // Global initialisation comes before open is set, so no wrapper can make a handle without it.
    // It runs inside the static initialiser in api(), so threads arriving together wait for a
    // single run.
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        api.reason = PLUMORA_LIBCURL_SONAME " could not be initialised";
        return api;
    }
    api.open = true;
    api.reason = nullptr;
    return api;
}

// Opened once, by whichever thread calls first; never unloaded.
const Api& api() {
    static const Api loaded = loadApi();
    return loaded;
}

// The option number's type class, as curl.h numbers options: a long below
// 10000, then object pointers, function pointers, curl_off_t and blobs.
template <class Call>
auto forwardOption(long option, va_list args, Call call) {
    // The bounds ascend, so the first one above the number names the class: CURLOPT_URL, 10002, is
    // not below 10000 but is below 20000, and a void* is read. The caller must pass exactly the
    // type of the class; a plain int given for a long option does not match what va_arg reads. All
    // branches must return the same type, because the return type is deduced.
    if (option < CURLOPTTYPE_OBJECTPOINT) return call(va_arg(args, long));
    if (option < CURLOPTTYPE_FUNCTIONPOINT) return call(va_arg(args, void*));
    if (option < CURLOPTTYPE_OFF_T) return call(va_arg(args, Function));
    if (option < CURLOPTTYPE_BLOB) return call(va_arg(args, curl_off_t));
    return call(va_arg(args, void*));
}

}  // namespace

bool available(const char** reason) {
    const Api& a = api();
    // The caller's pointer is overwritten in either case: null on success, the failure text
    // otherwise. That text lives until exit.
    if (reason) *reason = a.reason;
    return a.open;
}

CURL* easy_init() { return api().open ? api().easy_init() : nullptr; }

CURLcode easy_setopt(CURL* easy, CURLoption option, ...) {
    if (!api().open) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const CURLcode rc =
        forwardOption(option, args, [&](auto value) { return api().easy_setopt(easy, option, value); });
    va_end(args);
    return rc;
}

CURLcode easy_getinfo(CURL* easy, CURLINFO info, ...) {
    if (!api().open) return CURLE_FAILED_INIT;
    // Every CURLINFO takes a pointer to the place of its answer.
    va_list args;
    va_start(args, info);
    // The pointer is passed on untouched, so its target must have the type that info asks for;
    // nothing here can check it.
    void* out = va_arg(args, void*);
    va_end(args);
    return api().easy_getinfo(easy, info, out);
}

void easy_cleanup(CURL* easy) {
    if (api().open) api().easy_cleanup(easy);
}

const char* easy_strerror(CURLcode code) { return api().open ? api().easy_strerror(code) : api().reason; }

CURLM* multi_init() { return api().open ? api().multi_init() : nullptr; }

CURLMcode multi_setopt(CURLM* multi, CURLMoption option, ...) {
    if (!api().open) return CURLM_INTERNAL_ERROR;
    va_list args;
    va_start(args, option);
    const CURLMcode rc =
        forwardOption(option, args, [&](auto value) { return api().multi_setopt(multi, option, value); });
    va_end(args);
    return rc;
}

CURLMcode multi_add_handle(CURLM* multi, CURL* easy) {
    return api().open ? api().multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode multi_remove_handle(CURLM* multi, CURL* easy) {
    return api().open ? api().multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode multi_socket_action(CURLM* multi, curl_socket_t fd, int mask, int* running) {
    return api().open ? api().multi_socket_action(multi, fd, mask, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* multi_info_read(CURLM* multi, int* left) {
    if (api().open) return api().multi_info_read(multi, left);
    // Clearing the count lets a caller that loops on the remaining messages stop.
    if (left) *left = 0;
    return nullptr;
}

CURLMcode multi_cleanup(CURLM* multi) { return api().open ? api().multi_cleanup(multi) : CURLM_INTERNAL_ERROR; }

const char* multi_strerror(CURLMcode code) { return api().open ? api().multi_strerror(code) : api().reason; }

CURLSH* share_init() { return api().open ? api().share_init() : nullptr; }

CURLSHcode share_setopt(CURLSH* share, CURLSHoption option, ...) {
    if (!api().open) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode rc;
    // Share options are numbered consecutively, without type classes, so forwardOption cannot
    // serve them and the type is chosen by name. Sharing and unsharing take a curl_lock_data, an
    // enum read as int; the default covers the user data pointer.
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: rc = api().share_setopt(share, option, va_arg(args, int)); break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC: rc = api().share_setopt(share, option, va_arg(args, Function)); break;
    default: rc = api().share_setopt(share, option, va_arg(args, void*)); break;
    }
    va_end(args);
    return rc;
}

CURLSHcode share_cleanup(CURLSH* share) { return api().open ? api().share_cleanup(share) : CURLSHE_INVALID; }

curl_slist* slist_append(curl_slist* list, const char* text) {
    return api().open ? api().slist_append(list, text) : nullptr;
}

void slist_free_all(curl_slist* list) {
    if (api().open) api().slist_free_all(list);
}

CURLU* url() { return api().open ? api().url() : nullptr; }

CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags) {
    return api().open ? api().url_set(u, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode url_get(const CURLU* u, CURLUPart part, char** text, unsigned int flags) {
    // Cleared first, so that without libcurl the caller holds null rather than an unset pointer
    // and may still pass it to free.
    if (text) *text = nullptr;
    return api().open ? api().url_get(u, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

void url_cleanup(CURLU* u) {
    if (api().open) api().url_cleanup(u);
}

void free(void* p) {
    // Text from url_get must be released through here, because libcurl's allocator need not be the
    // program's own.
    if (api().open) api().free(p);
}

}  // namespace libcurl
}  // namespace detail
}  // namespace net

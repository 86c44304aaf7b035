// Configuring a curl easy handle from a task's request and the curl callbacks
// that feed the task: header lines, body data with onReceive / onProgress, and
// transfer progress for the idle timer.
#include <net/detail/Transfer.h>

#include <net/HttpTaskImpl.h>
#include <net/TransportSettings.h>
#include <net/detail/CookieLines.h>
#include <net/detail/Redirect.h>
#include <net/detail/Transport.h>

#include <lang/Clock.h>
#include <lang/Log.h>

#include <strings.h>

#include <exception>

namespace net {
namespace detail {

namespace {

// Binds one task's request to a curl easy handle and carries what curl delivers back into the
// task. configure() sets the handle up; curl then calls onHeader, onWrite and, when a body is
// sent, onTransferInfo, with the Transfer as user pointer. Header lines pass through the
// ResponseHead, whose state decides between readHead(), which publishes the head to the task, and
// chooseRedirect(), which records the next URL. While next is set, body data is discarded, and the
// second constructor builds the follow-up transfer from it. The callbacks refresh lastActivityMs,
// from which the idle limit is measured.
const char* const TAG = "HttpTaskQueue";
const char* const SOURCE = "net/detail/Transfer";

void logCallbackException(const char* which, const char* what) {
    lang::log::log(TAG, SOURCE, which, __LINE__, lang::log::ERROR,
                   "Exception in an HTTP task callback, task cancelled: %s", what);
}

// Runs a user callback; an exception cancels the task (it must not cross curl).
template <class F>
bool guarded(const char* which, F&& f) {
    // A false from f and an exception look the same to the caller, which cancels the task in both
    // cases.
    try {
        return f();
    } catch (const std::exception& e) {
        logCallbackException(which, e.what());
    } catch (...) {
        logCallbackException(which, "unknown exception");
    }
    return false;
}

// The flags are read before and after addLine, so a head is acted on only at the line that
// completes it; later lines that leave the flags set trigger nothing.
size_t onHeader(char* data, size_t one, size_t n, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t size = one * n;
    t.touch();
    const bool wasComplete = t.head.complete();
    const bool wasRedirection = t.head.redirection();
    t.head.addLine(data, size);
    // This test must come before the next one: chooseRedirect() may call keepAsFinal(), which
    // turns complete() true, and readHead() then runs in this same call.
    if (!wasRedirection && t.head.redirection()) t.chooseRedirect();
    if (!wasComplete && t.head.complete()) t.readHead();
    return size;
}

size_t onWrite(char* data, size_t one, size_t n, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t size = one * n;
    t.touch();
    HttpTaskImpl& task = *t.task;
    if (task.cancelled) return CURL_WRITEFUNC_ERROR;
    if (!t.next.empty()) return size;  // the body of a redirection that is followed
    // Makes sure status and headers are in the response before the first body bytes reach a
    // callback.
    if (!t.headRead) t.readHead();
    HttpCallbacks& cb = task.callbacks;
    bool keepGoing = guarded("onReceive", [&] {
        // The lock is held while onReceive runs. Without that callback the bytes collect in
        // response.body; the append stays inside guarded, so a failed allocation cancels the task
        // instead of crossing curl.
        std::unique_lock<std::recursive_mutex> lock(cb.lock);
        if (cb.onReceive) {
            cb.onReceive(data, static_cast<unsigned long>(size));
        } else {
            lock.unlock();
            task.response.body.append(data, size);
        }
        return true;
    });
    // The bytes are counted even when onReceive threw, but onProgress is then skipped. A missing
    // onProgress counts as consent to go on.
    task.progress.add(size);
    if (keepGoing) {
        keepGoing = guarded("onProgress", [&] {
            std::lock_guard<std::recursive_mutex> lock(cb.lock);
            return cb.onProgress ? cb.onProgress(task.progress) : true;
        });
    }
    // cancelled has to be set before the error return: finish() tests it ahead of curl's result,
    // so the end is reported as a cancellation and not as a write error.
    if (!keepGoing) {
        cb.clear();
        task.cancelled = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

// curl also calls this while nothing moves, so only a changed counter counts as activity;
// otherwise a stalled upload would never reach its idle limit. A nonzero return makes curl abort.
int onTransferInfo(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    Transfer& t = *static_cast<Transfer*>(user);
    if (down != t.lastDown || up != t.lastUp) {
        t.lastDown = down;
        t.lastUp = up;
        t.touch();
    }
    return t.task->cancelled ? 1 : 0;
}

}  // namespace

// url and method read from task, not from t, which is already moved from; this relies on task
// being declared before them.
Transfer::Transfer(Session& owner, std::shared_ptr<HttpTaskImpl> t)
    : session(owner), task(std::move(t)), url(task->request->url), method(task->request->method) {}

// Needs a previous transfer whose next is set. sendsOwnFields can only go from true to false:
// after a redirection from A to B and back to A, the third transfer still omits the request's own
// fields.
Transfer::Transfer(Session& owner, const Transfer& previous)
    : session(owner),
      task(previous.task),
      url(previous.next),
      method(methodAfterRedirect(previous.method, previous.redirectStatus)),
      sendsOwnFields(previous.sendsOwnFields && previous.nextSameOrigin),
      redirects(previous.redirects + 1) {}

void Transfer::chooseRedirect() {
    char* effective = nullptr;
    std::string from = url;
    if (libcurl::easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) from = effective;
    const RedirectTarget target = resolveRedirect(from, head.location());
    // An unusable or downgrading target leaves next empty, so the redirection's own head and body
    // are delivered to the task as the response.
    if (!target.valid || target.downgrade) {
        head.keepAsFinal();
        return;
    }
    next = target.url;
    nextSameOrigin = target.sameOrigin;
    redirectStatus = head.status();
}

// The handle goes first because curl keeps a pointer to the header list, not a copy. It must
// already be out of its multi handle, which finish() and drop() see to.
Transfer::~Transfer() {
    if (easy) libcurl::easy_cleanup(easy);
    libcurl::slist_free_all(headerList);
}

void Transfer::touch() { lastActivityMs = monotonicMillisUp(); }

bool Transfer::configure(CURLSH* share, long long idleLimit, std::string& reason) {
    easy = libcurl::easy_init();
    if (!easy) {
        reason = "curl_easy_init failed";
        return false;
    }
    idleLimitMs = idleLimit;
    // The idle time starts here, so connecting counts against the limit too.
    touch();
    UrlRequest& r = *task->request;
    // A POST or PUT counts as having a body even when it is empty; a DELETE only with hasBody. A
    // POST that a redirection turned into GET fails the last test and sends none.
    const bool sendsBody = (method == "POST" || method == "PUT" || method == "DELETE") &&
                           (r.hasBody || method != "DELETE") && method == r.method;
    CURLcode rc = CURLE_OK;
    // After the first failure the remaining options are skipped, so rc keeps the first error for
    // the check at the end.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = libcurl::easy_setopt(easy, option, value);
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirections are followed by the transport (finish), which decides what of
    // the request goes to the new place.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string ca = caBundle();
    if (!ca.empty()) set(CURLOPT_CAINFO, ca.c_str());
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &onWrite);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // Downloads show activity through the header and body callbacks; only a body
    // on its way out needs the progress callback to keep the idle timer fed.
    if (sendsBody) {
        set(CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
        set(CURLOPT_NOPROGRESS, 0L);
    }
    // Only these transfers use the shared cookie store. Without handleCookies, a "Cookie" field is
    // sent as an ordinary header line below.
    if (r.handleCookies) {
        set(CURLOPT_SHARE, share);
        set(CURLOPT_COOKIEFILE, "");
    }

    // HEAD needs NOBODY, since a mere change of verb would leave curl waiting for a body. The
    // explicit size lets a body contain zero bytes; curl does not copy the body, which stays alive
    // through task.
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        set(CURLOPT_POSTFIELDS, r.body.data());
        // POSTFIELDS makes the request a POST, so PUT and DELETE must put their verb over it.
        if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // The request's own "Cookie" field goes where curl joins it with the stored
    // cookies, so that the request carries one Cookie line.
    for (const auto& field : r.headers) {
        // Once a redirection has left the origin, none of the request's fields go out, so
        // credentials in them stay behind.
        if (!sendsOwnFields) break;
        if (field.first.size() == 6 && strncasecmp(field.first.c_str(), "Cookie", 6) == 0 && r.handleCookies) {
            set(CURLOPT_COOKIE, field.second.c_str());
            continue;
        }
        // curl drops a field given as "Name:"; "Name;" sends it with no value.
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ":" + field.second;
        headerList = libcurl::slist_append(headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before large bodies.
    headerList = libcurl::slist_append(headerList, "Expect:");
    set(CURLOPT_HTTPHEADER, headerList);
    if (rc != CURLE_OK) {
        reason = libcurl::easy_strerror(rc);
        return false;
    }
    return true;
}

void Transfer::readHead() {
    headRead = true;
    HttpResponse& response = task->response;
    long status = 0;
    libcurl::easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A parsed status line wins; curl's code is used only when the head holds status 0.
    response.statusCode = head.status() ? head.status() : static_cast<int>(status);
    char* url = nullptr;
    if (libcurl::easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.url = url;
    response.headers = head.lines();
    std::vector<std::string> listLines;
    curl_slist* cookies = nullptr;
    if (libcurl::easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        // The strings are copied before the list is freed. response.url must be set by now, as the
        // cookies are selected for it.
        for (curl_slist* c = cookies; c; c = c->next) listLines.push_back(c->data);
        libcurl::slist_free_all(cookies);
    }
    response.cookies.clear();
    if (!listLines.empty()) response.cookies = cookieLinesForUrl(listLines, response.url, lang::clock::wallSeconds());
    // Set before body data is counted, so onProgress sees the total from its first call; 0 stands
    // for an absent or unreadable length.
    task->progress.setTotal(head.contentLength());
}

}  // namespace detail
}  // namespace net

// The transport thread's transfers: starting them, the idle limit, their ends
// and the closing of sessions.
#include <net/detail/TransportLoop.h>

#include <net/HttpTaskImpl.h>
#include <net/HttpTaskQueueImpl.h>
#include <net/TransportSettings.h>
#include <net/detail/ErrorTable.h>
#include <net/detail/Redirect.h>
#include <net/detail/Transfer.h>

#include <lang/Log.h>

#include <sys/epoll.h>

#include <cmath>

namespace net {
namespace detail {

namespace {
// Takes transfers from start to end on the transport thread. startTransfer() checks session and
// URL, and add() configures the handle, gives it to the session's multi handle and files it in
// transfers. A transfer ends when collectDone() reads curl's result or checkIdle() finds it
// stalled; both call finish(), which picks the error, follows a redirection through add() again,
// or reports through endTask(). drop() closes a session silently, because it clears the owner that
// endTask() reports to.
HttpError toError(const TransportError& e) { return HttpError(e.code, e.message); }

// An absolute URL with a scheme; curl would otherwise guess "http://" for a text
// without one and look its first word up as a host.
bool isAbsoluteUrl(const std::string& url) {
    CURLU* u = libcurl::url();
    if (!u) return false;
    const bool ok = libcurl::url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    libcurl::url_cleanup(u);
    return ok;
}

const char* const TAG = "HttpTaskQueue";
const char* const SOURCE = "net/detail/TransportTransfers";
}  // namespace

// Activity does not move nextIdleCheck. With the last activity at 10000 and a limit of 5000 the
// check falls at 15000; if data came at 12000, it finds 17000 and waits for that instead.
void Transport::Loop::checkIdle() {
    const long long now = monotonicMillis();
    if (nextIdleCheck < 0 || now < nextIdleCheck) return;
    nextIdleCheck = -1;
    std::vector<std::pair<std::shared_ptr<Session>, CURL*>> stalled;
    for (const auto& s : sessions) {
        for (const auto& t : s->transfers) {
            const long long deadline = t.second->lastActivityMs + t.second->idleLimitMs;
            if (now >= deadline)
                stalled.emplace_back(s, t.first);
            else if (nextIdleCheck < 0 || deadline < nextIdleCheck)
                nextIdleCheck = deadline;
        }
    }
    // Ending is a second pass because finish() changes the transfers map being walked above. Each
    // handle is looked up again, since an earlier finish() may have altered the map.
    for (const auto& entry : stalled) {
        auto it = entry.first->transfers.find(entry.second);
        if (it == entry.first->transfers.end()) continue;
        it->second->timedOut = true;
        finish(*entry.first, entry.second, CURLE_OPERATION_TIMEDOUT);
    }
}

void Transport::Loop::collectDone(Session& s) {
    if (!s.multi) return;
    int left = 0;
    while (CURLMsg* msg = libcurl::multi_info_read(s.multi, &left)) {
        // Handle and result are passed by value, as the message is no longer valid once finish()
        // removes the handle from the multi.
        if (msg->msg == CURLMSG_DONE) finish(s, msg->easy_handle, msg->data.result);
    }
}

void Transport::Loop::startTransfer(const std::shared_ptr<Session>& s, const std::shared_ptr<HttpTaskImpl>& task) {
    if (!s->owner) return;  // closed or detached before the transfer could start
    if (!ensureMulti(*s)) {
        const char* why = nullptr;
        libcurl::available(&why);
        lang::log::log(TAG, SOURCE, "startTransfer", __LINE__, lang::log::ERROR, "Transfer not started: %s",
                       why ? why : "curl_multi_init failed");
        endTask(*s, task, toError(errorForCode(ERROR_UNKNOWN)));
        return;
    }
    // From here on the session's timers and idle limits are watched. Being a set, it holds a
    // session once however many transfers start in it.
    sessions.insert(s);
    if (!isAbsoluteUrl(task->request->url)) {
        endTask(*s, task, toError(errorForCode(ERROR_BAD_URL)));
        return;
    }
    if (!add(*s, std::unique_ptr<Transfer>(new Transfer(*s, task)))) endTask(*s, task, toError(errorForCode(ERROR_UNKNOWN)));
}

bool Transport::Loop::add(Session& s, std::unique_ptr<Transfer> t) {
    // An interval of 2.5 gives 2500 ms, 0 or less the default. 0.0001 rounds to 0 and is raised to
    // 1 below, so the limit is always positive.
    const long long idle = s.interval > 0 ? std::llround(s.interval * 1000.0) : defaultIdleTimeoutMillis();
    std::string reason;
    if (!t->configure(ensureShare(), idle > 0 ? idle : 1, reason)) {
        lang::log::log(TAG, SOURCE, "startTransfer", __LINE__, lang::log::ERROR, "Transfer not started: %s",
                       reason.c_str());
        return false;
    }
    CURL* easy = t->easy;
    // Connections keep the close hook of the transfer that opened them.
    libcurl::easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Loop::onCloseSocket);
    libcurl::easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, static_cast<void*>(this));
    const CURLMcode rc = libcurl::multi_add_handle(s.multi, easy);
    if (rc != CURLM_OK) {
        lang::log::log(TAG, SOURCE, "startTransfer", __LINE__, lang::log::ERROR, "Transfer not started: %s",
                       libcurl::multi_strerror(rc));
        return false;
    }
    // A new transfer can only bring the next check forward; checkIdle() works out later ones.
    const long long deadline = t->lastActivityMs + t->idleLimitMs;
    if (nextIdleCheck < 0 || deadline < nextIdleCheck) nextIdleCheck = deadline;
    s.transfers.emplace(easy, std::move(t));
    return true;
}

void Transport::Loop::finish(Session& s, CURL* easy, CURLcode result) {
    auto it = s.transfers.find(easy);
    if (it == s.transfers.end()) return;
    // Taken out of the map first, so a second call for the same handle finds nothing. The handle
    // must leave the multi before the Transfer frees it.
    std::unique_ptr<Transfer> t = std::move(it->second);
    s.transfers.erase(it);
    libcurl::multi_remove_handle(s.multi, easy);
    long osErrno = 0;
    libcurl::easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    std::optional<HttpError> error;
    // The order matters: an abort by onWrite also arrives as a curl error, and so does an idle
    // timeout, so their own causes are tested before the result.
    if (t->task->cancelled) {
        error = toError(errorForCode(ERROR_CANCELLED));
    } else if (t->timedOut) {
        error = toError(errorForCode(ERROR_TIMED_OUT));
    } else if (result != CURLE_OK) {
        error = toError(transportError(result, static_cast<int>(osErrno)));
    } else if (!t->next.empty()) {
        // redirects counts those already followed, so a transfer that has reached MAX_REDIRECTS
        // ends with an error if it is redirected again.
        if (t->redirects >= MAX_REDIRECTS) {
            error = toError(errorForCode(ERROR_HTTP_TOO_MANY_REDIRECTS));
        } else {
            std::unique_ptr<Transfer> followed(new Transfer(s, *t));
            t.reset();
            if (add(s, std::move(followed))) return;
            error = toError(errorForCode(ERROR_UNKNOWN));
        }
    } else if (!t->headRead) {
        t->readHead();
    }
    std::shared_ptr<HttpTaskImpl> task = std::move(t->task);
    t.reset();
    endTask(s, std::move(task), std::move(error));
}

void Transport::Loop::endTask(Session& s, std::shared_ptr<HttpTaskImpl> task, std::optional<HttpError> error) {
    // Without an owner the end goes unreported, and the task reference is simply released.
    if (s.owner) s.owner->taskEnded(s, std::move(task), std::move(error));
}

// Clearing the owner first silences any report. Handles leave the multi before they are freed, and
// the multi is cleaned up last. A second call finds no transfers and no multi, and does no harm.
void Transport::Loop::drop(const std::shared_ptr<Session>& s) {
    s->owner = nullptr;
    for (auto& t : s->transfers) libcurl::multi_remove_handle(s->multi, t.first);
    s->transfers.clear();
    if (s->multi) libcurl::multi_cleanup(s->multi);
    s->multi = nullptr;
    s->timerDeadlineMs = -1;
    // Removes what curl's cleanup left registered, so no entry in sockets keeps a pointer to a
    // session that may soon be gone.
    for (auto it = sockets.begin(); it != sockets.end();) {
        if (it->second.session == s.get()) {
            epoll_ctl(epollFd, EPOLL_CTL_DEL, it->first, nullptr);
            it = sockets.erase(it);
        } else {
            ++it;
        }
    }
    sessions.erase(s);
}

}  // namespace detail
}  // namespace net

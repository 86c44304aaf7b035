// The transport thread: commands from other threads, the epoll loop over every
// session's sockets and curl's timers.
#include <net/detail/Transport.h>

#include <net/detail/Transfer.h>
#include <net/detail/TransportLoop.h>

#include <lang/Signal.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace net {
namespace detail {

// Runs one background thread that drives the sessions' curl multi handles through epoll. start(),
// close() and detach() queue commands with post(), which wakes the loop through an eventfd. Each
// round of run() executes the commands, waits for the nearest deadline, serves ready sockets, then
// handles curl timers and idle limits. curl steers the waiting through onSocket, which records the
// session behind each descriptor, and onTimer, which sets a session's deadline. Finished transfers
// are collected after each socket or timer action. Of the two clock roundings, 1 s and 1 ns gives
// 1001 ms rounded up and 1000 ms truncated.
long long millisRoundedUp(long long seconds, long nanos) {
    return seconds * 1000 + (nanos + 999999) / 1000000;
}

long long monotonicMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long long monotonicMillisUp() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return millisRoundedUp(static_cast<long long>(ts.tv_sec), ts.tv_nsec);
}

Session::Session(HttpTaskQueueImpl* queue, double timeoutInterval) : interval(timeoutInterval), owner(queue) {}
Session::~Session() = default;

namespace {
const int MAX_EVENTS = 64;
// Parallel connections per host in one session; further transfers wait for one.
const long MAX_HOST_CONNECTIONS = 6;
}  // namespace

Transport::Loop::Loop() {
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wakeFd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);
    // The thread starts last because run() uses both descriptors at once.
    lang::Thread t([this] { run(); }, true);
    thread.swap(t);
}

Transport::Loop::~Loop() {
    // Stopping travels as a command, so commands posted earlier still run first. After the join no
    // other thread touches curl, and the sessions can be dropped from here.
    post([this] { stopping = true; });
    thread.join();
    // A copy is walked because drop() erases from sessions.
    const std::set<std::shared_ptr<Session>> all = sessions;
    for (const auto& s : all) drop(s);
    // The share goes after the sessions, since curl refuses to free a share that handles still
    // use.
    if (share) libcurl::share_cleanup(share);
    ::close(wakeFd);
    ::close(epollFd);
}

// The command is queued before the wake-up is written, so a woken loop finds it. Commands run in
// the order they were queued.
void Transport::Loop::post(std::function<void()> command) {
    {
        std::lock_guard<std::mutex> guard(commandMutex);
        commands.push_back(std::move(command));
    }
    const uint64_t one = 1;
    ssize_t written = write(wakeFd, &one, sizeof one);
    (void)written;  // a full counter already wakes the loop
}

void Transport::Loop::lockShare(CURL*, curl_lock_data, curl_lock_access, void* user) {
    static_cast<Loop*>(user)->shareMutex.lock();
}

void Transport::Loop::unlockShare(CURL*, curl_lock_data, void* user) {
    static_cast<Loop*>(user)->shareMutex.unlock();
}

int Transport::Loop::onSocket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    Session* s = static_cast<Session*>(user);
    Loop& loop = *static_cast<Loop*>(s->loop);
    if (what == CURL_POLL_REMOVE) {
        // Only a socket still open is still watched (see onCloseSocket).
        if (loop.sockets.erase(fd)) epoll_ctl(loop.epollFd, EPOLL_CTL_DEL, fd, nullptr);
        return 0;
    }
    epoll_event ev{};
    ev.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
    ev.data.fd = fd;
    auto it = loop.sockets.find(fd);
    const bool known = it != loop.sockets.end();
    // Nothing to do when session and events are unchanged. The session is compared too, because a
    // descriptor number can come back for another session's socket.
    if (known && it->second.session == s && it->second.events == ev.events) return 0;
    // The map and epoll can disagree when a number has been closed and reused: MOD then fails for
    // an unregistered descriptor and ADD for a registered one, so the opposite operation is tried.
    if (epoll_ctl(loop.epollFd, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0)
        epoll_ctl(loop.epollFd, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
    loop.sockets[fd] = Watched{s, ev.events};
    return 0;
}

int Transport::Loop::onCloseSocket(void* user, curl_socket_t fd) {
    Loop& loop = *static_cast<Loop*>(user);
    if (loop.sockets.erase(fd)) epoll_ctl(loop.epollFd, EPOLL_CTL_DEL, fd, nullptr);
    return ::close(fd);
}

// Only notes the deadline; waitMillis() and onTimers() act on it. At clock 5000, a timeout of 200
// gives 5200, 0 is due at once, and a negative value removes the timer.
int Transport::Loop::onTimer(CURLM*, long timeoutMs, void* user) {
    Session* s = static_cast<Session*>(user);
    s->timerDeadlineMs = timeoutMs < 0 ? -1 : monotonicMillis() + timeoutMs;
    return 0;
}

CURLSH* Transport::Loop::ensureShare() {
    // Made with the first transfer, so that libcurl is opened only by a request.
    if (share) return share;
    share = libcurl::share_init();
    if (!share) return nullptr;
    libcurl::share_setopt(share, CURLSHOPT_LOCKFUNC, &Loop::lockShare);
    libcurl::share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Loop::unlockShare);
    libcurl::share_setopt(share, CURLSHOPT_USERDATA, static_cast<void*>(this));
    // Only cookies are shared; connections stay with each session's multi handle.
    libcurl::share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    return share;
}

bool Transport::Loop::ensureMulti(Session& s) {
    if (s.multi) return true;
    s.multi = libcurl::multi_init();
    if (!s.multi) return false;
    // Must be set before curl can call onSocket, which reaches the loop through it. curl also
    // keeps the raw session pointer, so the session has to outlive its multi handle.
    s.loop = this;
    libcurl::multi_setopt(s.multi, CURLMOPT_SOCKETFUNCTION, &Loop::onSocket);
    libcurl::multi_setopt(s.multi, CURLMOPT_SOCKETDATA, static_cast<void*>(&s));
    libcurl::multi_setopt(s.multi, CURLMOPT_TIMERFUNCTION, &Loop::onTimer);
    libcurl::multi_setopt(s.multi, CURLMOPT_TIMERDATA, static_cast<void*>(&s));
    libcurl::multi_setopt(s.multi, CURLMOPT_MAX_HOST_CONNECTIONS, MAX_HOST_CONNECTIONS);
    return true;
}

void Transport::Loop::run() {
    lang::setCurrentThreadName("HttpTransport");
    threadId.store(std::this_thread::get_id());
    epoll_event events[MAX_EVENTS];
    for (;;) {
        runCommands();
        {
            std::lock_guard<std::mutex> guard(commandMutex);
            if (stopping) break;
        }
        // An interrupted wait returns -1: the event loop below is skipped, and the timers are
        // still checked.
        const int n = epoll_wait(epollFd, events, MAX_EVENTS, waitMillis());
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == wakeFd) {
                // Reading resets the counter; otherwise epoll would report the eventfd again
                // without pause. Several posts may collapse into one wake-up, as runCommands()
                // takes the whole queue.
                uint64_t count;
                ssize_t got = read(wakeFd, &count, sizeof count);
                (void)got;
                continue;
            }
            dispatch(events[i].data.fd, events[i].events);
        }
        onTimers();
        checkIdle();
    }
    threadId.store(std::thread::id());
}

// The batch runs without the mutex, so a command may itself call post(). What it adds waits for
// the next round, and its wake-up keeps the coming wait from blocking.
void Transport::Loop::runCommands() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> guard(commandMutex);
        batch.swap(commands);
    }
    for (auto& command : batch) command();
}

// With the clock at 1000 and deadlines 1250 and 1100 the result is 100; a passed deadline gives 0,
// none gives -1, which blocks until an event. The cap keeps the cast in range, and waking early
// merely recomputes the wait.
int Transport::Loop::waitMillis() {
    const long long now = monotonicMillis();
    long long earliest = -1;
    auto consider = [&](long long deadline) {
        if (deadline >= 0 && (earliest < 0 || deadline < earliest)) earliest = deadline;
    };
    for (const auto& s : sessions) consider(s->timerDeadlineMs);
    consider(nextIdleCheck);
    if (earliest < 0) return -1;
    const long long wait = earliest - now;
    return wait <= 0 ? 0 : static_cast<int>(wait > 60000 ? 60000 : wait);
}

void Transport::Loop::dispatch(int fd, uint32_t events) {
    auto it = sockets.find(fd);
    // An earlier event of the same batch may have closed this socket, so a missing entry is
    // normal.
    if (it == sockets.end()) return;
    Session& s = *it->second.session;
    int mask = 0;
    if (events & EPOLLIN) mask |= CURL_CSELECT_IN;
    if (events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
    if (events & (EPOLLERR | EPOLLHUP)) mask |= CURL_CSELECT_ERR;
    int running = 0;
    // The iterator is not used past this call, because curl may call onSocket or onCloseSocket
    // inside it and erase the entry.
    libcurl::multi_socket_action(s.multi, fd, mask, &running);
    collectDone(s);
}

void Transport::Loop::onTimers() {
    const long long now = monotonicMillis();
    std::vector<std::shared_ptr<Session>> due;
    for (const auto& s : sessions)
        if (s->timerDeadlineMs >= 0 && s->timerDeadlineMs <= now) due.push_back(s);
    for (const auto& s : due) {
        if (!s->multi) continue;
        // Cleared before the call: curl may set a new timeout through onTimer during it, and
        // clearing afterwards would lose that one.
        s->timerDeadlineMs = -1;
        int running = 0;
        libcurl::multi_socket_action(s->multi, CURL_SOCKET_TIMEOUT, 0, &running);
        collectDone(*s);
    }
}

Transport& Transport::instance() {
    static Transport transport;
    return transport;
}

Transport::Transport() : loop_(new Loop) {}

Transport::~Transport() { loop_.reset(); }

// The captured pointers keep session and task alive until the command runs. The raw loop pointer
// holds because the loop joins its thread before it is destroyed.
void Transport::start(const std::shared_ptr<Session>& session, const std::shared_ptr<HttpTaskImpl>& task) {
    Loop* loop = loop_.get();
    loop->post([loop, session, task] { loop->startTransfer(session, task); });
}

void Transport::close(const std::shared_ptr<Session>& session) {
    Loop* loop = loop_.get();
    loop->post([loop, session] { loop->drop(session); });
}

void Transport::detach(const std::vector<std::shared_ptr<Session>>& list) {
    Loop* loop = loop_.get();
    // Waiting here would deadlock, since this very thread has to run the command.
    if (onTransportThread()) {
        // A queue destroyed by one of its own callbacks (or another queue's): the
        // loop may be inside curl or iterating a session, so the sessions let go of
        // their queue now and are dropped by the next command round.
        for (const auto& s : list) s->owner = nullptr;
        loop->post([loop, list] {
            for (const auto& s : list) loop->drop(s);
        });
        return;
    }
    // Both the command and this call own the signal, so it outlives whichever finishes first.
    auto done = std::make_shared<lang::Signal>(false);
    loop->post([loop, list, done] {
        for (const auto& s : list) loop->drop(s);
        done->set();
    });
    done->wait();
}

bool Transport::onTransportThread() const { return loop_->threadId.load() == std::this_thread::get_id(); }

}  // namespace detail
}  // namespace net

// The transport thread's state: commands, the epoll set, the sessions with a
// multi handle and their sockets, and the idle timer. Transport thread only,
// except where a field says otherwise.
#pragma once

#include <net/HttpError.h>
#include <net/detail/Transfer.h>
#include <net/detail/Transport.h>

#include <lang/Thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace net {
namespace detail {

struct Transport::Loop {
    Loop();
    ~Loop();

    void post(std::function<void()> command);
    void run();
    void runCommands();
    int waitMillis();
    void dispatch(int fd, uint32_t events);
    void onTimers();
    void checkIdle();
    void collectDone(Session& s);
    void startTransfer(const std::shared_ptr<Session>& s, const std::shared_ptr<HttpTaskImpl>& task);
    // Configures the transfer and adds it to the session's multi handle; false
    // (logged) when that fails.
    bool add(Session& s, std::unique_ptr<Transfer> t);
    void finish(Session& s, CURL* easy, CURLcode result);
    void endTask(Session& s, std::shared_ptr<HttpTaskImpl> task, std::optional<HttpError> error);
    void drop(const std::shared_ptr<Session>& s);
    bool ensureMulti(Session& s);
    // The cookie share, made at the first transfer; null when libcurl is unusable.
    CURLSH* ensureShare();

    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* user, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* user);
    // curl closes its sockets here (user: the loop). A socket leaves epoll and the
    // watch list before its number is given back: curl may announce a socket's
    // removal only after closing it, when another thread may already have the
    // number for a file of its own.
    static int onCloseSocket(void* user, curl_socket_t fd);
    static void lockShare(CURL*, curl_lock_data, curl_lock_access, void* user);
    static void unlockShare(CURL*, curl_lock_data, void* user);

    int epollFd = -1;
    int wakeFd = -1;
    CURLSH* share = nullptr;  // transport thread, then the destructor after the join
    std::mutex shareMutex;

    std::mutex commandMutex;
    std::deque<std::function<void()>> commands;  // guarded by commandMutex
    bool stopping = false;                       // guarded by commandMutex

    // Transport thread only.
    std::set<std::shared_ptr<Session>> sessions;  // sessions with a multi handle
    struct Watched {
        Session* session;
        uint32_t events;  // as registered with epoll
    };
    std::map<curl_socket_t, Watched> sockets;
    // No transfer reaches its idle limit before this time (monotonic ms; -1: none
    // running). Activity only moves limits later, so waking here is never late.
    long long nextIdleCheck = -1;

    std::atomic<std::thread::id> threadId{};
    lang::Thread thread;
};

}  // namespace detail
}  // namespace net

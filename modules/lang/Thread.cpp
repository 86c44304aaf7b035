// lang::Thread over std::thread, and thread naming.
#include <lang/Thread.h>

#include <lang/AutoreleasePool.h>
#include <lang/Log.h>
#include <lang/ThreadInterruptedException.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

namespace lang {
namespace {

// Runs a callable on a std::thread and settles what becomes of that thread when its owner is
// destroyed. The constructor starts executeThread, which opens the autorelease pool, calls the
// body and decides whether an exception ends just the thread or the whole program. Joining,
// detaching and the priority calls do nothing when no thread is attached. Names are kept per
// thread, so the naming functions concern the calling thread only.
thread_local std::string t_threadName;

}  // namespace

Thread::Thread() = default;

Thread::Thread(const std::function<void()>& body, bool joinOnDestroy) : joinOnDestroy_(joinOnDestroy) {
    try {
        // std::thread stores its own copy of body, so the caller's function object may go away at
        // once.
        thread_ = std::thread(executeThread, body);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "thread constructor failed");
    }
}

Thread::~Thread() {
    // Destroying a std::thread that is still joinable calls std::terminate, so it must be joined
    // or detached first.
    if (!thread_.joinable()) return;
    if (joinOnDestroy_)
        thread_.join();
    else
        thread_.detach();
}

void Thread::swap(Thread& other) noexcept {
    std::swap(joinOnDestroy_, other.joinOnDestroy_);
    thread_.swap(other.thread_);
}

void Thread::join() {
    if (thread_.joinable()) thread_.join();
}

void Thread::detach() {
    if (thread_.joinable()) thread_.detach();
}

int Thread::getPriority() const {
    if (!thread_.joinable()) return 0;
    int policy = 0;
    sched_param param{};
    // native_handle() is not a const member, hence the cast. A failed query gives 0, the same as
    // having no thread.
    if (pthread_getschedparam(const_cast<std::thread&>(thread_).native_handle(), &policy, &param) != 0)
        return 0;
    return param.sched_priority;
}

void Thread::setPriority(int priority) {
    if (!thread_.joinable()) return;
    int policy = 0;
    sched_param param{};
    // The policy is read first because pthread_setschedparam sets policy and priority together,
    // and only the priority should change.
    if (pthread_getschedparam(thread_.native_handle(), &policy, &param) != 0) return;
    param.sched_priority = priority;
    pthread_setschedparam(thread_.native_handle(), policy, &param);
}

void Thread::sleep(unsigned milliseconds) {
    if (milliseconds == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Thread::yield() { sched_yield(); }

void executeThread(const std::function<void()>& body) {
    try {
        // Declared inside the try block, so unwinding destroys the pool before a handler runs.
        AutoreleasePool pool;
        body();
    } catch (const ThreadInterruptedException&) {
        // The owner asked the thread to stop: not an error.
    } catch (const std::exception& e) {
        log::log("", "lang/source/Thread", "executeThread", 45, log::ERROR,
                 "Unhandled exception, terminating. Exception message: %s", e.what());
        // std::terminate does not flush stdio buffers, so pending output would be lost.
        std::fflush(stdout);
        std::terminate();
    } catch (...) {
        log::log("", "lang/source/Thread", "executeThread", 51, log::ERROR, "Unhandled exception, terminating");
        std::fflush(stdout);
        std::terminate();
    }
}

void setCurrentThreadName(const char* name) {
    t_threadName = name ? name : "";
    // Linux keeps 15 bytes plus the NUL; never cut a UTF-8 sequence in half.
    size_t len = t_threadName.size();
    if (len > 15) {
        // Byte 15 is the first one cut off. If it continues a character, len moves back to that
        // character's lead byte: 14 ASCII bytes followed by a two-byte character are cut to 14.
        len = 15;
        while (len > 0 && (static_cast<unsigned char>(t_threadName[len]) & 0xC0) == 0x80) --len;
    }
    char osName[16];
    std::memcpy(osName, t_threadName.data(), len);
    osName[len] = 0;
    pthread_setname_np(pthread_self(), osName);
}

// The reference is to thread-local storage: it must not outlive the calling thread, and its text
// changes with the next naming.
const std::string& currentThreadName() { return t_threadName; }

}  // namespace lang

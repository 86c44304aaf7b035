// A platform thread that runs a callable inside an autorelease pool; an exception
// escaping the body is logged and ends the program, except
// lang::ThreadInterruptedException, which ends the thread quietly.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include <lang/Object.h>

namespace lang {

class Thread : public Object {
public:
    // No thread.
    Thread();
    // Starts a thread running executeThread(body). Throws std::system_error
    // "thread constructor failed" when the platform refuses.
    Thread(const std::function<void()>& body, bool joinOnDestroy);
    // Joins (joinOnDestroy) or detaches a still-joinable thread.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void swap(Thread& other) noexcept;
    void join();
    void detach();
    bool joinable() const noexcept { return thread_.joinable(); }

    // Scheduling priority of the thread (0 without one). Under SCHED_OTHER Linux
    // accepts only 0, so a change there has no effect.
    int getPriority() const;
    void setPriority(int priority);

    // The calling thread sleeps; 0 returns at once.
    static void sleep(unsigned milliseconds);
    static void yield();

private:
    bool joinOnDestroy_ = false;
    std::thread thread_;
};

// The body of every lang::Thread.
void executeThread(const std::function<void()>& body);

// Names the calling thread. The OS name is cut to 15 bytes (on a UTF-8 character
// boundary); the full name is kept for currentThreadName().
void setCurrentThreadName(const char* name);
// The full name given to the calling thread, "" when it was never named.
const std::string& currentThreadName();

}  // namespace lang

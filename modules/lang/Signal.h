// Manual-reset event flag for handing work between threads: set() lets every
// current and later wait() through until reset().
#pragma once

#include <memory>

namespace lang {

class Signal {
public:
    // Throws lang::Exception when the mutex or condition cannot be created.
    explicit Signal(bool initiallySet = false);
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Sets the flag and wakes every waiter.
    void set();
    void reset();
    // Returns at once when set; otherwise blocks until set() is called.
    void wait();
    // As wait, but gives up after timeoutMillis; true when the flag was set.
    bool waitFor(unsigned timeoutMillis);
    bool isSet() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lang

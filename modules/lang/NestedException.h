// An exception that also carries the exception that was being handled when it
// was made: lang::detail::nested<T> is a T with a lang::nested_exception base,
// through which a handler reaches the inner exception.
#pragma once

#include <exception>

namespace lang {

class nested_exception {
public:
    // Captures the exception currently being handled (null outside a handler).
    nested_exception() noexcept : nested_(std::current_exception()) {}
    nested_exception(const nested_exception&) noexcept = default;
    nested_exception& operator=(const nested_exception&) noexcept = default;
    virtual ~nested_exception() = default;

    std::exception_ptr nested_ptr() const noexcept { return nested_; }

    // Throws the captured exception; std::terminate when there is none.
    [[noreturn]] void rethrow_nested() const {
        if (!nested_) std::terminate();
        std::rethrow_exception(nested_);
    }

private:
    std::exception_ptr nested_;
};

namespace detail {

template <class T>
class nested : public T, public nested_exception {
public:
    explicit nested(const T& outer) : T(outer) {}
};

}  // namespace detail
}  // namespace lang

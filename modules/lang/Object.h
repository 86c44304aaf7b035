// Root class of the engine's shared objects: intrusive reference counts kept in a
// small block that is created only when the first lang::Ptr is taken.
#pragma once

#include <atomic>
#include <cstdint>

namespace lang {

namespace detail {
struct refcount {
    std::atomic<uint32_t> strong{1};
    std::atomic<uint32_t> weak{1};  // 1 while any strong reference exists
};
}  // namespace detail

class Object {
public:
    Object() noexcept = default;
    // A copy is a new, unreferenced object: counts are never copied or shared.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // Adds a strong reference, creating the count block on first use (race-free).
    void addRef();
    // Adds a strong reference; the block must already exist (copying a lang::Ptr).
    void incRef() noexcept;
    // Drops a strong reference; the last one deletes the object and frees the block.
    void release();

    // Strong count, 0 for an object that was never referenced (tests, diagnostics).
    uint32_t refCount() const noexcept;

private:
    std::atomic<detail::refcount*> counts_{nullptr};
};

}  // namespace lang

/*
 * Keeps the counts outside the object, so their block can outlive it. The first addRef() installs
 * a block whose strong count already stands at 1, and later references add to it. incRef() and
 * release() use the block unchecked, so an addRef() must have come before them.
 */
#include <lang/Object.h>

namespace lang {

Object::~Object() = default;

void Object::addRef() {
    detail::refcount* c = counts_.load(std::memory_order_acquire);
    if (c) {
        c->strong.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    auto* fresh = new detail::refcount;
    detail::refcount* expected = nullptr;
    if (counts_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return;
    delete fresh;  // another thread installed its block first
    // The failed exchange left the winner's block in expected.
    expected->strong.fetch_add(1, std::memory_order_relaxed);
}

void Object::incRef() noexcept {
    counts_.load(std::memory_order_relaxed)->strong.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() {
    detail::refcount* c = counts_.load(std::memory_order_acquire);
    if (c->strong.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // counts_ dies here, hence the local c. The strong references share one weak count, returned
    // only after destruction.
    delete this;
    if (c->weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete c;
}

uint32_t Object::refCount() const noexcept {
    detail::refcount* c = counts_.load(std::memory_order_acquire);
    return c ? c->strong.load(std::memory_order_relaxed) : 0;
}

}  // namespace lang

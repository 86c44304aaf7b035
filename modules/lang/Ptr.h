// Strong reference to a lang::Object: adds a reference when made or copied,
// releases it when destroyed. Self-assignment never frees the object.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include <lang/Object.h>

namespace lang {

// Holds one counted reference to a T in a plain pointer, where null stands for no object. Copying
// takes a further reference, while moving hands over the existing one and leaves the source null,
// so the count does not change. The assignments write p_ before they release the old object, so
// code run by that release already sees the new value. Equality, ordering and hashing go by
// address, not by the object's contents.
template <class T>
class Ptr {
public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    Ptr(T* p) : p_(p) {
        if (p_) p_->addRef();
    }
    Ptr(const Ptr& o) noexcept : p_(o.p_) {
        if (p_) p_->incRef();
    }
    template <class U>
    Ptr(const Ptr<U>& o) noexcept : p_(o.ptr()) {
        if (p_) p_->incRef();
    }
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    // detach() leaves o null, so its destructor has no reference left to release.
    template <class U>
    Ptr(Ptr<U>&& o) noexcept : p_(o.detach()) {}
    ~Ptr() noexcept {
        if (p_) p_->release();
    }

    Ptr& operator=(T* p) {
        // The new reference comes first: if p is already held here, releasing first could drop the
        // last reference and free the object about to be stored.
        if (p) p->addRef();
        T* old = p_;
        p_ = p;
        if (old) old->release();
        return *this;
    }
    Ptr& operator=(const Ptr& o) {
        if (o.p_) o.p_->incRef();
        T* old = p_;
        p_ = o.p_;
        if (old) old->release();
        return *this;
    }
    Ptr& operator=(Ptr&& o) {
        // Without this test a self-move would null p_ through o and then release the object.
        if (this != &o) {
            T* old = p_;
            p_ = o.p_;
            o.p_ = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    Ptr& operator=(std::nullptr_t) {
        T* old = p_;
        p_ = nullptr;
        if (old) old->release();
        return *this;
    }

    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    T* ptr() const noexcept { return p_; }
    T* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator!() const noexcept { return p_ == nullptr; }

    // Gives up ownership without releasing (used for moves across types).
    T* detach() noexcept {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    template <class U>
    bool operator==(const Ptr<U>& o) const noexcept { return p_ == o.ptr(); }
    template <class U>
    bool operator!=(const Ptr<U>& o) const noexcept { return p_ != o.ptr(); }
    bool operator==(const T* p) const noexcept { return p_ == p; }
    bool operator!=(const T* p) const noexcept { return p_ != p; }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return p_ != nullptr; }
    // std::less orders unrelated pointers consistently, which the built-in < does not promise.
    bool operator<(const Ptr& o) const noexcept { return std::less<T*>()(p_, o.p_); }

private:
    T* p_ = nullptr;
};

}  // namespace lang

namespace std {
template <class T>
struct hash<lang::Ptr<T>> {
    size_t operator()(const lang::Ptr<T>& p) const noexcept { return std::hash<T*>()(p.ptr()); }
};
}  // namespace std

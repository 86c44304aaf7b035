// Base of everything a rendering context creates (primitives, materials, textures,
// images), with the lock protocol they share.
#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {

class ContextObject : public lang::Object {
public:
    // Lock types are bit flags.
    enum LockType { LOCK_READ = 1, LOCK_WRITE = 2, LOCK_VERTICES_ONLY = 4 };
    // Type codes given to the constructor.
    enum ObjectType { OBJECT_PRIMITIVE = 0, OBJECT_SHADER = 1, OBJECT_TEXTURE = 2, OBJECT_IMAGE = 4 };

    // Locks on construction and unlocks on destruction; keeps the object alive
    // meanwhile. The object must not be null.
    class ScopedLock {
    public:
        ScopedLock(ContextObject* object, int lockType);
        ~ScopedLock();
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        lang::Ptr<ContextObject> object_;
    };

    explicit ContextObject(int objectType) : objectType_(objectType) {}
    ~ContextObject() override;

    virtual void lock(int lockType);
    virtual void unlock();
    // 3 in every class of the engine.
    virtual int getKind() const;

    int getObjectType() const { return objectType_; }

private:
    const int objectType_;
};

}  // namespace gr

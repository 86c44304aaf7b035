// Default lock behaviour of context objects and the scoped lock.
#include <gr/ContextObject.h>

namespace gr {

ContextObject::~ContextObject() = default;

void ContextObject::lock(int) {}

void ContextObject::unlock() {}

int ContextObject::getKind() const { return 3; }

ContextObject::ScopedLock::ScopedLock(ContextObject* object, int lockType) : object_(object) {
    object_->lock(lockType);
}

ContextObject::ScopedLock::~ScopedLock() { object_->unlock(); }

}  // namespace gr

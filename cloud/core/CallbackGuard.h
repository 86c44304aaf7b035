// Functions handed to the main thread on behalf of an owner object, dropped when
// the owner has cancelled itself before their turn. Only addresses are compared;
// the owner is never touched. Lock order: the guard's mutex, then the event queue's.
#pragma once

#include <functional>

namespace qvs {
namespace core {

// Registers owner and queues fn on the default event processor's queue 0. Any
// thread; fn must not be empty.
void postToMainThread(void* owner, const std::function<void()>& fn);
// As postToMainThread, after delaySeconds of the processor's pumps.
void postToMainThreadDelayed(void* owner, const std::function<void()>& fn, float delaySeconds);
// Unregisters owner (null: every owner); its waiting functions will not run. An
// owner cancels itself before its memory goes, on the main thread.
void cancelPostedCallbacks(void* owner);

}  // namespace core
}  // namespace qvs

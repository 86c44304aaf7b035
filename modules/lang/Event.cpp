// The process-wide event registry: event id to record, never shrinking. Events
// may be created on any thread (run-time events of worker-side objects), so ids
// are atomic and the map is changed under a lock; a record, once made, is read
// without one.
#include <lang/Event.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace lang {
namespace event {
namespace detail {

namespace {

std::atomic<int> g_nextEventId{0};  // constant-initialised, safe for static initialisers
std::mutex g_registryLock;          // constant-initialised as well

using Registry = std::unordered_map<uint32_t, std::unique_ptr<EventRecord>>;

// Never destroyed: static events of every module point at their records, and a
// static destructor may still dispatch during exit.
Registry& registry() {
    static Registry* r = [] {
        auto* map = new Registry;
        map->max_load_factor(1.0f);
        return map;
    }();
    return *r;
}

}  // namespace

int nextEventId() { return g_nextEventId.fetch_add(1, std::memory_order_relaxed); }

EventRecord* registerEvent(int id, const char* name, const char* typeName) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    std::unique_ptr<EventRecord>& slot = registry()[static_cast<uint32_t>(id)];
    if (!slot) {
        slot.reset(new EventRecord);
        slot->id = static_cast<uint32_t>(id);
        slot->name = Identifier(name);
        slot->typeName = Identifier(typeName);
    }
    return slot.get();
}

}  // namespace detail
}  // namespace event
}  // namespace lang

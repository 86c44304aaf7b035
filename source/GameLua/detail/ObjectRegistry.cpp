#include <GameLua/detail/ObjectRegistry.h>

#include <cstring>

#include <GameLua/GameObject.h>

namespace gamelua {
namespace detail {

uint64_t ObjectRegistry::hashOf(const char* name, size_t length) {
    // 64-bit FNV-1a: object names are short, and this is cheaper than the call
    // it saves.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= 1099511628211ull;
    }
    return h;
}

size_t ObjectRegistry::findSlot(uint64_t hash, const char* name, size_t length) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.object) return slots_.size();
        if (s.hash == hash && s.object->name.size() == length &&
            (length == 0 || std::memcmp(s.object->name.data(), name, length) == 0))
            return i;
    }
}

GameObject* ObjectRegistry::lookup(const char* name, size_t length) const {
    const size_t i = findSlot(hashOf(name, length), name, length);
    return i < slots_.size() ? slots_[i].object : nullptr;
}

size_t ObjectRegistry::predictedSlot(const char* name, size_t length) const {
    if (lastHit_ >= slots_.size() || !slots_[lastHit_].nextObject) return slots_.size();
    const size_t i = slots_[lastHit_].nextSlot & (slots_.size() - 1);
    const GameObject* o = slots_[i].object;
    // A name has one slot: a record of this name in the slot is the answer,
    // whatever moved since the hint was taken.
    if (o && o->name.size() == length && (length == 0 || std::memcmp(o->name.data(), name, length) == 0)) return i;
    return slots_.size();
}

namespace {

constexpr size_t NAME_HEADER_BYTES = 24;

}  // namespace

GameObject* ObjectRegistry::lookupInRun(const char* name, size_t length) const {
    // The slot the run went to next last time, checked by name, before the
    // name is hashed and probed for.
    size_t i = predictedSlot(name, length);
    if (i >= slots_.size()) i = findSlot(hashOf(name, length), name, length);
    if (i >= slots_.size()) return nullptr;
    Slot& hit = slots_[i];
    if (lastHit_ < slots_.size() && lastHit_ != i) {
        Slot& previous = slots_[lastHit_];
        previous.nextSlot = i;
        previous.nextObject = hit.object;
        previous.nextBody = hit.object->body;
        previous.nextName = name;
    }
    lastHit_ = i;
    if (hit.nextObject) {
        __builtin_prefetch(&slots_[hit.nextSlot & (slots_.size() - 1)]);
        __builtin_prefetch(hit.nextObject);
        if (hit.nextBody) {
            __builtin_prefetch(hit.nextBody);
            __builtin_prefetch(static_cast<const char*>(hit.nextBody) + 64);
        }
        // The text and the bytes before it, where a Lua string keeps its length.
        const uintptr_t text = reinterpret_cast<uintptr_t>(hit.nextName);
        __builtin_prefetch(hit.nextName);
        __builtin_prefetch(reinterpret_cast<const void*>(text - NAME_HEADER_BYTES));
    }
    return hit.object;
}

void ObjectRegistry::insertSlot(uint64_t hash, GameObject* object) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    while (slots_[i].object) i = (i + 1) & mask;
    slots_[i].hash = hash;
    slots_[i].object = object;
}

void ObjectRegistry::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
    for (const Slot& s : old) {
        if (s.object) insertSlot(s.hash, s.object);
    }
}

void ObjectRegistry::put(GameObject* o) {
    orderedValid_ = false;
    lastHit_ = SIZE_MAX;
    const uint64_t hash = hashOf(o->name.data(), o->name.size());
    const size_t at = findSlot(hash, o->name.data(), o->name.size());
    if (at < slots_.size()) {
        slots_[at].object = o;
        map_[o->name] = o;
        return;
    }
    if ((map_.size() + 1) * 2 > slots_.size()) grow();
    map_.emplace(o->name, o);
    insertSlot(hash, o);
}

void ObjectRegistry::erase(const std::string& name) {
    const size_t at = findSlot(hashOf(name.data(), name.size()), name.data(), name.size());
    if (at >= slots_.size()) return;
    orderedValid_ = false;
    lastHit_ = SIZE_MAX;
    map_.erase(name);
    // Backward-shift deletion: each later slot of the run moves into the hole
    // when its home position does not lie (cyclically) between the hole and it,
    // so that every probe run stays unbroken without tombstones.
    const size_t mask = slots_.size() - 1;
    size_t hole = at;
    for (size_t j = (hole + 1) & mask; slots_[j].object; j = (j + 1) & mask) {
        const size_t home = static_cast<size_t>(slots_[j].hash) & mask;
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
    }
    slots_[hole] = Slot();
}

void ObjectRegistry::clear() {
    map_.clear();
    slots_.clear();
    ordered_.clear();
    orderedValid_ = true;
    lastHit_ = SIZE_MAX;
}

const std::vector<GameObject*>& ObjectRegistry::inOrder() const {
    if (!orderedValid_) {
        ordered_.clear();
        ordered_.reserve(map_.size());
        for (const auto& entry : map_) ordered_.push_back(entry.second);
        orderedValid_ = true;
    }
    return ordered_;
}

}  // namespace detail
}  // namespace gamelua

// The level's object records by name: an ordered map (name order is the order
// the frame visits them in), a hash index for the natives that find an object
// by its name on every call, and the records in name order as a flat vector
// for the frame's walks. Main thread; the records are owned by the game object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GameObject;

namespace gamelua {
namespace detail {

class ObjectRegistry {
public:
    using Map = std::map<std::string, GameObject*>;
    using const_iterator = Map::const_iterator;

    // Adds the record under its own name (o->name), replacing the entry the
    // name had; the record replaced stays the caller's.
    void put(GameObject* o);
    // Removes the entry of name, if any; the record stays the caller's.
    void erase(const std::string& name);
    void clear();

    // The record of name, or null; name need not end in a zero byte.
    GameObject* lookup(const char* name, size_t length) const;
    // The same for a lookup in a run that repeats from frame to frame (a
    // script asking for its objects in its own order): each hit remembers the
    // hit that followed it last time and asks the cache for that one's slot,
    // record and body and for the text it was asked with, so that the next
    // lookup of the run finds them loaded and, when the name is that one's,
    // needs no hashing or probing.
    GameObject* lookupInRun(const char* name, size_t length) const;
    GameObject* lookup(const std::string& name) const { return lookup(name.data(), name.size()); }

    const_iterator find(const std::string& name) const { return map_.find(name); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }

    // The records in name order. The reference stays valid until the next
    // put, erase or clear: a walk that may run a script copies it first.
    const std::vector<GameObject*>& inOrder() const;

private:
    // One slot of the open-addressed index (linear probing, power-of-two
    // size, at most half full); a null object marks a free slot. The record's
    // own name is its key (put keys it so), which saves a lookup a visit to
    // the map's entry: the caller reads the record anyway.
    struct Slot {
        uint64_t hash = 0;
        GameObject* object = nullptr;
        // lookupInRun's hints, never read through: the slot, record and body
        // of the hit that followed this one, as they were then (they may be
        // gone since, and are then only useless cache hints).
        size_t nextSlot = 0;
        const void* nextObject = nullptr;
        const void* nextBody = nullptr;
        // The text that hit came with: a script passing its own strings
        // passes the same string objects again.
        const char* nextName = nullptr;
    };

    static uint64_t hashOf(const char* name, size_t length);
    size_t findSlot(uint64_t hash, const char* name, size_t length) const;  // the slot or slots_.size()
    // The slot of name if it is the one lookupInRun's last hit says comes
    // next; slots_.size() otherwise.
    size_t predictedSlot(const char* name, size_t length) const;
    void insertSlot(uint64_t hash, GameObject* object);
    void grow();

    Map map_;
    mutable std::vector<Slot> slots_;  // mutable: lookupInRun writes its hints
    mutable std::vector<GameObject*> ordered_;
    // The slot of lookupInRun's last hit; slots_.size() when none (every
    // change of the index resets it: slots move).
    mutable size_t lastHit_ = SIZE_MAX;
    mutable bool orderedValid_ = true;
};

}  // namespace detail
}  // namespace gamelua

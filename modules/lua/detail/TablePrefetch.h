// Cache hints for a walk that reads and writes the same string keys in many
// tables (the frame's object pass): ahead of its accesses to a table, the walk
// asks for the table's header, then for the hash slots where the keys start
// their search, so that the cache misses of several tables overlap instead of
// following one another. Hints only: nothing is read or written for Lua, and a
// table changed meanwhile costs a wasted hint, never a wrong result.
#pragma once

#include <lua.h>

#include <lua/detail/RawFields.h>

namespace lua {
namespace detail {

class TablePrefetch {
public:
    static constexpr int MAX_KEYS = 16;

    // The keys are strings on L's stack at the absolute indices first to
    // first + count - 1 (at most MAX_KEYS; more are ignored).
    TablePrefetch(lua_State* L, int first, int count);

    // The table at index, as the pointer the hints take; it names the table
    // while the table is alive (a walk holds its tables).
    static const void* handle(lua_State* L, int index) { return lua_topointer(L, index); }
    // Asks for the table's header (its size and the address of its slots).
    static void header(const void* table) {
        if (table) __builtin_prefetch(table);
    }
    // Asks for the slot of each key: reads the header, so header() a few
    // tables before works best. Where the walk keeps RawFields slot hints for
    // the table (one a key; may be null), a key with a hint inside the hash
    // part also asks for that slot (the walk writes there, and other readers'
    // searches start at the first).
    void slots(const void* table, const RawFields::SlotHint* hints = nullptr) const;
    // Asks for the next slot of each key's chain when the first slot holds
    // another key: reads the first slots, so slots() a few tables before
    // works best. A key with a hint inside the hash part is skipped (its
    // hinted slot is taken to hold it).
    void chains(const void* table, const RawFields::SlotHint* hints = nullptr) const;

private:
    unsigned hashes_[MAX_KEYS];
    const void* keys_[MAX_KEYS];  // the keys' string objects
    int count_ = 0;
};

}  // namespace detail
}  // namespace lua

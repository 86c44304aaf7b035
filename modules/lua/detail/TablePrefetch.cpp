/*
 * Reads each key's hash and string object once from the stack, then works out from a table's node
 * array where those keys lie and asks the cache for the slots. Both passes mask the hash by the
 * size of the hash part, a power of two, as Lua's own string lookup does.
 */
#include <lua/detail/TablePrefetch.h>

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

namespace lua {
namespace detail {

TablePrefetch::TablePrefetch(lua_State* L, int first, int count) {
    for (int i = 0; i < count && count_ < MAX_KEYS; ++i) {
        const TValue* key = L->base + (first + i - 1);
        // A skipped entry leaves no gap, so hints[i] below belongs to the i-th key kept.
        if (key >= L->top || !ttisstring(key)) continue;
        hashes_[count_] = tsvalue(key)->hash;
        keys_[count_++] = rawtsvalue(key);
    }
}

void TablePrefetch::slots(const void* table, const RawFields::SlotHint* hints) const {
    if (!table) return;
    const Table* t = static_cast<const Table*>(table);
    const Node* node = t->node;
    const unsigned size = static_cast<unsigned>(sizenode(t));
    for (int i = 0; i < count_; ++i) {
        // Where the key's search starts too: lookups by others walk from there.
        const unsigned start = hashes_[i] & (size - 1);
        __builtin_prefetch(node + start);
        // With 8 slots, hash 13 starts at slot 5; hint 2 adds slot 2, while hint 8 is out of range
        // and adds nothing.
        if (hints && hints[i] < size && hints[i] != start) __builtin_prefetch(node + hints[i]);
    }
}

void TablePrefetch::chains(const void* table, const RawFields::SlotHint* hints) const {
    if (!table) return;
    const Table* t = static_cast<const Table*>(table);
    const Node* node = t->node;
    const unsigned size = static_cast<unsigned>(sizenode(t));
    const unsigned mask = size - 1;
    for (int i = 0; i < count_; ++i) {
        if (hints && hints[i] < size) continue;
        const Node* first = node + (hashes_[i] & mask);
        const TValue* k = key2tval(first);
        // Lua interns strings, so equal keys are one object and comparing addresses is enough.
        const bool here = ttisstring(k) && static_cast<const void*>(rawtsvalue(k)) == keys_[i];
        if (!here && first->i_key.nk.next) __builtin_prefetch(first->i_key.nk.next);
    }
}

}  // namespace detail
}  // namespace lua

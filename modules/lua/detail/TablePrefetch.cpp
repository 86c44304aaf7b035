#include <lua/detail/TablePrefetch.h>

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

namespace lua {
namespace detail {

TablePrefetch::TablePrefetch(lua_State* L, int first, int count) {
    for (int i = 0; i < count && count_ < MAX_KEYS; ++i) {
        const TValue* key = L->base + (first + i - 1);
        if (key >= L->top || !ttisstring(key)) continue;
        hashes_[count_] = tsvalue(key)->hash;
        keys_[count_++] = rawtsvalue(key);
    }
}

void TablePrefetch::slots(const void* table) const {
    if (!table) return;
    const Table* t = static_cast<const Table*>(table);
    const Node* node = t->node;
    const unsigned mask = static_cast<unsigned>(sizenode(t)) - 1;
    for (int i = 0; i < count_; ++i) __builtin_prefetch(node + (hashes_[i] & mask));
}

void TablePrefetch::chains(const void* table) const {
    if (!table) return;
    const Table* t = static_cast<const Table*>(table);
    const Node* node = t->node;
    const unsigned mask = static_cast<unsigned>(sizenode(t)) - 1;
    for (int i = 0; i < count_; ++i) {
        const Node* first = node + (hashes_[i] & mask);
        const TValue* k = key2tval(first);
        const bool here = ttisstring(k) && static_cast<const void*>(rawtsvalue(k)) == keys_[i];
        if (!here && first->i_key.nk.next) __builtin_prefetch(first->i_key.nk.next);
    }
}

}  // namespace detail
}  // namespace lua

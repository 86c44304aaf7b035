#include <lua/detail/TablePrefetch.h>

#include "lobject.h"
#include "lstate.h"

namespace lua {
namespace detail {

TablePrefetch::TablePrefetch(lua_State* L, int first, int count) {
    for (int i = 0; i < count && count_ < MAX_KEYS; ++i) {
        const TValue* key = L->base + (first + i - 1);
        if (key < L->top && ttisstring(key)) hashes_[count_++] = tsvalue(key)->hash;
    }
}

void TablePrefetch::slots(const void* table) const {
    if (!table) return;
    const Table* t = static_cast<const Table*>(table);
    const Node* node = t->node;
    const unsigned mask = static_cast<unsigned>(sizenode(t)) - 1;
    for (int i = 0; i < count_; ++i) __builtin_prefetch(node + (hashes_[i] & mask));
}

}  // namespace detail
}  // namespace lua

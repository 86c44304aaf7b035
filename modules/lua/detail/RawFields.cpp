#include <lua/detail/RawFields.h>

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

#include <lua/LuaException.h>

namespace lua {
namespace detail {

namespace {

Table* tableOf(const void* table) { return static_cast<Table*>(const_cast<void*>(table)); }

}  // namespace

RawFields::RawFields(lua_State* L, int first, int count) : L_(L) {
    if (count > MAX_KEYS) throw LuaException("Too many raw field keys");
    for (int i = 0; i < count; ++i) {
        const TValue* key = L->base + (first + i - 1);
        if (key >= L->top || !ttisstring(key)) throw LuaException("Raw field keys must be strings on the stack");
        keys_[i] = rawtsvalue(key);
    }
}

void RawFields::setNumber(const void* table, int key, lua_Number value) const {
    SlotHint none = NO_HINT;
    setNumber(table, key, value, none);
}

void RawFields::setBoolean(const void* table, int key, bool value) const {
    SlotHint none = NO_HINT;
    setBoolean(table, key, value, none);
}

void* RawFields::slotOf(void* table, int key, SlotHint& hint) const {
    Table* t = static_cast<Table*>(table);
    TString* k = static_cast<TString*>(keys_[key]);
    // A live key is in one node only; a removed one the collector cleared is
    // a dead key, no string, and is looked up as a new key.
    if (hint < static_cast<SlotHint>(sizenode(t))) {
        Node* n = gnode(t, hint);
        if (ttisstring(gkey(n)) && rawtsvalue(gkey(n)) == k) return gval(n);
    }
    TValue* slot = luaH_setstr(L_, t, k);
    // A string key's value is a node's (its first member) in the hash part.
    const uintptr_t at = reinterpret_cast<uintptr_t>(slot), first = reinterpret_cast<uintptr_t>(t->node);
    const uintptr_t index = (at - first) / sizeof(Node);
    hint = at >= first && index < static_cast<uintptr_t>(sizenode(t)) && gval(gnode(t, index)) == slot
               ? static_cast<SlotHint>(index)
               : NO_HINT;
    return slot;
}

// A new key may be a metamethod's name: the table's cache of absent metamethods
// is cleared, as a raw set does.
void RawFields::setNumber(const void* table, int key, lua_Number value, SlotHint& hint) const {
    Table* t = tableOf(table);
    TValue* slot = static_cast<TValue*>(slotOf(t, key, hint));
    t->flags = 0;
    setnvalue(slot, value);
}

void RawFields::setBoolean(const void* table, int key, bool value, SlotHint& hint) const {
    Table* t = tableOf(table);
    TValue* slot = static_cast<TValue*>(slotOf(t, key, hint));
    t->flags = 0;
    setbvalue(slot, value ? 1 : 0);
}

bool RawFields::isTrue(const void* table, int key) const {
    const TValue* v = luaH_getstr(tableOf(table), static_cast<TString*>(keys_[key]));
    return ttisboolean(v) && bvalue(v) != 0;
}

}  // namespace detail
}  // namespace lua

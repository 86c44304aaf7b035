// Raw reads and writes of a few string keys in many tables, for a walk that
// holds the tables itself (the frame's object pass): the keys are taken from
// the stack once, and each access goes to the table's hash part directly,
// without pushing the table, the key or the value. Numbers and booleans only,
// which need no collector barrier; a missing key is added as lua_rawset would.
// A walk that comes back to the same tables every frame keeps a slot hint per
// table and key: the node where the key was found last time, checked against
// the table before it is used.
#pragma once

#include <cstdint>

#include <lua.h>

namespace lua {
namespace detail {

class RawFields {
public:
    static constexpr int MAX_KEYS = 16;

    // The keys are strings on L's stack at the absolute indices first to
    // first + count - 1 (at most MAX_KEYS); the caller keeps them alive (in
    // the registry or on the stack) while this object is used.
    RawFields(lua_State* L, int first, int count);

    // table: a live table, as lua_topointer gave it; key: an index into the keys.
    void setNumber(const void* table, int key, lua_Number value) const;
    void setBoolean(const void* table, int key, bool value) const;
    // t[key] is a boolean and true.
    bool isTrue(const void* table, int key) const;

    // Where a key was in a table: any value is safe to pass. It is used only
    // when the table's hash part has that node and the node holds the key
    // (so a rehash, a moved key or a removed and collected one is noticed),
    // and it is set to where the key is after the write.
    using SlotHint = uint32_t;
    static constexpr SlotHint NO_HINT = UINT32_MAX;
    void setNumber(const void* table, int key, lua_Number value, SlotHint& hint) const;
    void setBoolean(const void* table, int key, bool value, SlotHint& hint) const;

private:
    // The value slot of key in table, added if missing; updates hint.
    void* slotOf(void* table, int key, SlotHint& hint) const;

    lua_State* const L_;
    void* keys_[MAX_KEYS];  // the keys' string objects
};

}  // namespace detail
}  // namespace lua

// Typed access, calls, counting, the visitor walk and chunk execution of
// lua::LuaTable (serialisation is in LuaTableSerializer.cpp).
#include <lua/LuaTable.h>

#include <cstring>

#include <io/InputStream.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>
#include <lua/LuaException.h>
#include <lua/LuaTableVisitor.h>
#include <lua/detail/StackSpace.h>
#include <lua/detail/TruncateToInt.h>

namespace lua {

namespace {

// The table stays on top of the stack, where the RefBase constructor expects it. Returning the
// state lets this run inside the base initialiser, before RefBase looks at the stack.
LuaState* pushNewTable(LuaState* state) {
    detail::ensureStack(state->getLuaState(), 2);  // the table and luaL_ref's own push
    state->newTable();
    return state;
}

}  // namespace

// RefBase(state) takes (pops) the new table.
LuaTable::LuaTable(LuaState* state) : RefBase(pushNewTable(state)) {}

LuaTable::LuaTable(LuaState* state, int index) : RefBase(state, index) {}

LuaTable::~LuaTable() = default;

// Follows Lua's own truth rule: nil and false give false, while 0 and the empty string give true.
bool LuaTable::toBoolean(int index) const { return lua_toboolean(getLuaState(), index) != 0; }

std::string LuaTable::toString(int index) const {
    lua_State* L = getLuaState();
    if (!lua_isstring(L, index)) return std::string();
    // lua_tolstring turns a number into a string in its stack slot. Do not call this on a key
    // during a table walk, because the next step would then look up a changed key.
    return std::string(lua_tolstring(L, index, nullptr));
}

// A string that reads as a number converts too, so "12" gives 12.
float LuaTable::toNumber(int index) const { return lua_tonumber(getLuaState(), index); }

// --- writes

namespace {

// Shared by the writes with a string key. pushValue must push exactly one value, since rawSet
// takes the top two slots as key and value. The three slots reserved are for table, key and value.
template <class PushValue>
void setField(const LuaTable& table, StringRef key, PushValue pushValue) {
    LuaState* state = table.requireState();
    LuaStackGuard guard(state);
    detail::ensureStack(state->getLuaState(), 3);
    table.push();
    state->pushString(key);
    pushValue(state);
    // With key and value above it the table is at -3. rawSet pops those two and the guard drops
    // the table.
    state->rawSet(-3);
}

// The integer key is passed as an argument and takes no slot, so two slots are enough and the
// table is at -2 once the value is pushed.
template <class PushValue>
void setIndex(const LuaTable& table, int index, PushValue pushValue) {
    LuaState* state = table.requireState();
    LuaStackGuard guard(state);
    detail::ensureStack(state->getLuaState(), 2);
    table.push();
    pushValue(state);
    state->rawSetI(-2, index);
}

}  // namespace

void LuaTable::set(StringRef key, float value) {
    setField(*this, key, [&](LuaState* s) { s->pushNumber(value); });
}
void LuaTable::set(StringRef key, bool value) {
    setField(*this, key, [&](LuaState* s) { s->pushBoolean(value); });
}
void LuaTable::set(StringRef key, StringRef value) {
    setField(*this, key, [&](LuaState* s) { s->pushString(value); });
}
// The value is pushed on this table's state, not on the state of the table passed in. Lua stores
// tables by reference, so later changes to either handle's table show in both.
void LuaTable::set(StringRef key, const LuaTable& value) {
    setField(*this, key, [&](LuaState* s) { detail::pushRef(s->getLuaState(), &value); });
}
void LuaTable::set(StringRef key, const LuaObject* value) {
    setField(*this, key, [&](LuaState* s) { detail::pushRef(s->getLuaState(), value); });
}
void LuaTable::setNil(StringRef key) {
    setField(*this, key, [](LuaState* s) { s->pushNil(); });
}

void LuaTable::set(int index, float value) {
    setIndex(*this, index, [&](LuaState* s) { s->pushNumber(value); });
}
void LuaTable::set(int index, bool value) {
    setIndex(*this, index, [&](LuaState* s) { s->pushBoolean(value); });
}
void LuaTable::set(int index, StringRef value) {
    setIndex(*this, index, [&](LuaState* s) { s->pushString(value); });
}
void LuaTable::set(int index, const LuaTable& value) {
    setIndex(*this, index, [&](LuaState* s) { detail::pushRef(s->getLuaState(), &value); });
}
// Storing nil removes the entry; entries at higher indexes keep their places.
void LuaTable::set(int index, std::nullptr_t) {
    setIndex(*this, index, [](LuaState* s) { s->pushNil(); });
}

// --- reads: the field's value is left on top with the table removed

namespace {

// Keeps the field's value at -1 for as long as the object lives. Callers must finish reading, or
// make their own reference, before it goes out of scope, because the guard then restores the
// stack.
struct FieldOnTop {
    FieldOnTop(const LuaTable& table, StringRef key) : state(table.requireState()), guard(state) {
        detail::ensureStack(state->getLuaState(), 2);
        table.push();
        state->pushString(key);
        // rawGet replaces the key with its value, giving table, value. Removing -2 then leaves the
        // value alone on top.
        state->rawGet(-2);
        state->remove(-2);
    }
    FieldOnTop(const LuaTable& table, int index) : state(table.requireState()), guard(state) {
        detail::ensureStack(state->getLuaState(), 2);
        table.push();
        // No key is pushed here, so the table itself is still at -1.
        state->rawGetI(-1, index);
        state->remove(-2);
    }
    // Must stay declared before guard: members are initialised in declaration order and the guard
    // is built from state.
    LuaState* state;
    LuaStackGuard guard;
};

}  // namespace

template <>
float LuaTable::get<float>(StringRef key) const {
    FieldOnTop field(*this, key);
    return toNumber(-1);
}
template <>
double LuaTable::get<double>(StringRef key) const {
    // The value passes through float, so a stored 0.1 comes back as about 0.10000000149.
    return get<float>(key);
}
template <>
int LuaTable::get<int>(StringRef key) const {
    // Whole numbers beyond 2^24 may be rounded by the float step before truncation: 16777217 reads
    // as 16777216.
    return detail::truncateToInt(get<float>(key));
}
template <>
bool LuaTable::get<bool>(StringRef key) const {
    FieldOnTop field(*this, key);
    return toBoolean(-1);
}
template <>
std::string LuaTable::get<std::string>(StringRef key) const {
    FieldOnTop field(*this, key);
    return toString(-1);
}
template <>
float LuaTable::get<float>(int index) const {
    FieldOnTop field(*this, index);
    return toNumber(-1);
}
template <>
bool LuaTable::get<bool>(int index) const {
    FieldOnTop field(*this, index);
    return toBoolean(-1);
}
template <>
std::string LuaTable::get<std::string>(int index) const {
    FieldOnTop field(*this, index);
    return toString(-1);
}

namespace {


// The message is put together here rather than rendered from a lang::Format,
// which the exception would copy: scripts probing for optional tables raise this
// error often. The value found lies on top of L's stack.
[[noreturn]] void throwFieldType(const char* what, StringRef key, lua_State* L) {
    // Reads the type from the top slot, so callers must throw before pushing anything over the
    // value. A missing field is reported as "nil".
    const char* type = lua_typename(L, lua_type(L, -1));
    std::string message;
    message.reserve(std::strlen(what) + key.size() + std::strlen(type) + 40);
    message.append("Tried to get a Lua ").append(what).append(" from index '");
    // The key is appended by length, since a StringRef carries its own end and need not be
    // zero-terminated.
    message.append(key.begin, key.size()).append("', but type was ").append(type);
    throw LuaException(message.c_str());
}

}  // namespace

template <>
LuaTable LuaTable::get<LuaTable>(StringRef key) const {
    FieldOnTop field(*this, key);
    // The throw unwinds through field, so its guard restores the stack on this path as well.
    if (!field.state->isTable(-1)) throwFieldType("table", key, field.state->getLuaState());
    return LuaTable(field.state, -1);
}
template <>
LuaTable LuaTable::get<LuaTable>(int index) const {
    FieldOnTop field(*this, index);
    // The temporary string lives until the full call expression ends, and the message has copied
    // it by then.
    if (!field.state->isTable(-1)) throwFieldType("table", std::to_string(index), field.state->getLuaState());
    return LuaTable(field.state, -1);
}
template <>
LuaFunction LuaTable::get<LuaFunction>(StringRef key) const {
    FieldOnTop field(*this, key);
    if (!field.state->isFunction(-1)) throwFieldType("function", key, field.state->getLuaState());
    return LuaFunction(field.state, -1);
}

// Walks down with two slots however long the path is: the current table and the value just read.
// An empty path gives a new reference to this table itself.
LuaTable LuaTable::getTable(std::initializer_list<StringRef> path) const {
    LuaState* state = requireState();
    LuaStackGuard guard(state);
    lua_State* L = state->getLuaState();
    detail::ensureStack(L, 2);
    push();
    for (const StringRef& key : path) {
        state->pushString(key);
        state->rawGet(-2);
        // The message names just the key that failed, not the path leading to it.
        if (!state->isTable(-1)) throwFieldType("table", key, L);
        // Pops the child into its parent's slot. For the path a, b the slot holds the root, then
        // root.a, then root.a.b, so each lookup finds its table at the same place.
        lua_replace(L, -2);
    }
    return LuaTable(state, -1);
}

bool LuaTable::isNumber(StringRef key) const {
    FieldOnTop field(*this, key);
    return field.state->isNumber(-1);
}
bool LuaTable::isString(StringRef key) const {
    FieldOnTop field(*this, key);
    return field.state->isString(-1);
}
bool LuaTable::isBoolean(StringRef key) const {
    FieldOnTop field(*this, key);
    return field.state->isBoolean(-1);
}
bool LuaTable::isTable(StringRef key) const {
    FieldOnTop field(*this, key);
    return field.state->isTable(-1);
}
bool LuaTable::isFunction(StringRef key) const {
    FieldOnTop field(*this, key);
    return field.state->isFunction(-1);
}

// A missing field and a nil one are the same thing, since a Lua table cannot hold nil.
bool LuaTable::isNil(StringRef key) const {
    FieldOnTop field(*this, key);
    return lua_isnil(field.state->getLuaState(), -1);
}

// --- calls

namespace {

// Lua wants the function below its arguments, first argument deepest. FieldOnTop leaves the
// function on top and the loop stacks the arguments over it. With count 0 args is not read, so it
// may be null.
void callField(const LuaTable& table, const char* name, const StringRef* args, int count) {
    FieldOnTop field(table, name);
    detail::ensureStack(field.state->getLuaState(), count + 2);
    for (int i = 0; i < count; ++i) field.state->pushString(args[i]);
    field.state->call(count, 0);
}

}  // namespace

void LuaTable::call(const char* name) { callField(*this, name, nullptr, 0); }

void LuaTable::call(const char* name, const std::string& a) {
    // Only views the caller's string, which outlives the call.
    const StringRef arg(a);
    callField(*this, name, &arg, 1);
}

void LuaTable::call(const char* name, const std::string& a, const std::string& b) {
    const StringRef args[] = {a, b};
    callField(*this, name, args, 2);
}

// Leaves the function on top, ready for the push calls and then run. The state_ member must be
// initialised before guard_, which is built from it.
LuaTable::PendingCall::PendingCall(const LuaTable& table, const char* name, int count)
    : state_(table.requireState()), guard_(state_) {
    // Reserves room for the arguments up front, because the push methods do not check the stack
    // themselves. Two arguments reserve five slots.
    detail::ensureStack(state_->getLuaState(), count + 3);
    table.push();
    state_->pushString(name);
    state_->rawGet(-2);
    state_->remove(-2);
}

void LuaTable::PendingCall::push(float value) { state_->pushNumber(value); }
// Integers beyond 2^24 may be rounded by the float conversion.
void LuaTable::PendingCall::push(int value) { state_->pushNumber(static_cast<float>(value)); }
void LuaTable::PendingCall::push(bool value) { state_->pushBoolean(value); }
void LuaTable::PendingCall::push(const char* value) { state_->pushString(value); }
void LuaTable::PendingCall::push(const std::string& value) { state_->pushString(value); }
void LuaTable::PendingCall::push(StringRef value) { state_->pushString(value); }
void LuaTable::PendingCall::push(const LuaTable& value) { detail::pushRef(state_->getLuaState(), &value); }
// count must equal the number of values pushed, as Lua looks for the function just below that many
// arguments.
void LuaTable::PendingCall::run(int count) { state_->call(count, 0); }

// --- counting and walking

int LuaTable::size() const {
    // Visits each pair, so the cost grows with the table. Unlike Lua's # operator it counts string
    // keys and is not upset by gaps: {1, 2, x = 3} gives 3.
    LuaState* state = requireState();
    LuaStackGuard guard(state);
    detail::ensureStack(state->getLuaState(), 3);
    push();
    int count = 0;
    // A nil key asks next for the first pair.
    state->pushNil();
    while (state->next(-2)) {
        ++count;
        // Drops the value but keeps the key, which next needs to find the following pair. When no
        // pair is left, next pops the key itself.
        state->pop(1);
    }
    return count;
}

namespace {

// Walks the table on top of the stack.
void walk(LuaState* state, LuaTableVisitor* visitor) {
    lua_State* L = state->getLuaState();
    // Done at each nesting level, since the recursion below keeps this level's key and value on
    // the stack.
    detail::reserveLevel(L);
    state->pushNil();
    while (state->next(-2)) {
        const char* name = nullptr;
        int index = 0;
        // The type is tested before lua_tolstring, which would turn a number key into a string in
        // place and break the next call.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            name = lua_tolstring(L, -2, &length);
            // In Lua's globals table _G holds that same table, so following it would never end.
            // Both ends of the key are compared, so a longer key with a zero byte after "_G" is
            // still visited.
            if (StringRef(name, name + length) == "_G") {
                state->pop(1);
                continue;
            }
        } else {
            // A boolean (or other) key fails the number check here.
            index = detail::truncateToInt(state->toNumber(-2));
        }
        // Negative number keys go to the name overloads with a null name, so visitors must accept
        // one: key 2 arrives as index 2, key -3 as a null name.
        const bool named = name != nullptr || index < 0;
        switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: {
                bool value = lua_toboolean(L, -1) != 0;
                if (named)
                    visitor->visitBoolean(name, value);
                else
                    visitor->visitBoolean(index, value);
                break;
            }
            case LUA_TNUMBER: {
                double value = lua_tonumber(L, -1);
                if (named)
                    visitor->visitNumber(name, value);
                else
                    visitor->visitNumber(index, value);
                break;
            }
            case LUA_TSTRING: {
                // Points into Lua's own string, so a visitor that keeps the text must copy it
                // before the value is popped.
                const char* value = lua_tostring(L, -1);
                if (named)
                    visitor->visitString(name, value);
                else
                    visitor->visitString(index, value);
                break;
            }
            case LUA_TTABLE:
                // Only the name is passed, so a nested table under a number key arrives with a
                // null name.
                visitor->beginTable(name);
                // The nested table is already on top, as walk expects, and is on top again
                // afterwards, because the last next call removes the inner key.
                walk(state, visitor);
                visitor->endTable();
                break;
            default: break;  // functions, userdata, light userdata, threads
        }
        // Pops the value, or the nested table just walked, and leaves the key for next.
        state->pop(1);
    }
}

}  // namespace

// If a visitor method throws, endVisit is not called, but the guard still restores the stack.
void LuaTable::accept(LuaTableVisitor* visitor) const {
    LuaState* state = requireState();
    LuaStackGuard guard(state);
    visitor->beginVisit();
    detail::ensureStack(state->getLuaState(), 1);
    push();
    walk(state, visitor);
    visitor->endVisit();
}

void LuaTable::execute(io::InputStream* stream) {
    requireState()->execute(stream, stream->name(), this);
}

}  // namespace lua

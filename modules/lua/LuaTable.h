// A reference to a Lua table: typed raw reads and writes by key, calls of
// functions stored in it, counting, a visitor walk, running a chunk with the
// table as its environment, and writing it out as Lua source (the game's save
// files) that lua::LuaTable::execute reads back.
//
// Every operation runs under a stack guard and leaves the stack as it found it.
// Reads and writes are raw: metatables are not consulted.
#pragma once

#include <initializer_list>
#include <string>

#include <lua/LuaFunction.h>
#include <lua/LuaStackGuard.h>
#include <lua/StringRef.h>
#include <lua/detail/RefBase.h>

namespace io {
class InputStream;
class OutputStream;
}  // namespace io

namespace lua {

class LuaObject;
class LuaTableVisitor;

class LuaTable : public detail::RefBase {
public:
    // An empty reference.
    LuaTable() noexcept = default;
    // A new empty table.
    explicit LuaTable(LuaState* state);
    // The value at index (not type-checked; lua::LuaState::toTable checks).
    LuaTable(LuaState* state, int index);
    LuaTable(const LuaTable& other) = default;
    LuaTable(LuaTable&& other) noexcept = default;
    // Exchanges with the (temporary) right-hand side, which releases the old reference.
    LuaTable& operator=(LuaTable other) noexcept {
        swap(other);
        return *this;
    }
    ~LuaTable() override;

    // Lenient reads of a stack value on the table's state.
    bool toBoolean(int index) const;
    // "" when the value is neither string nor number (numbers as "%.9g").
    std::string toString(int index) const;
    // 0 for a value that does not convert.
    float toNumber(int index) const;

    // table[key] = value (raw). An empty LuaTable or a null object stores nil.
    void set(StringRef key, float value);
    void set(StringRef key, double value) { set(key, static_cast<float>(value)); }
    void set(StringRef key, int value) { set(key, static_cast<float>(value)); }
    void set(StringRef key, bool value);
    void set(StringRef key, const char* value) { set(key, StringRef(value)); }
    void set(StringRef key, const std::string& value) { set(key, StringRef(value)); }
    void set(StringRef key, StringRef value);
    void set(StringRef key, const LuaTable& value);
    void set(StringRef key, const LuaObject* value);
    void set(StringRef key, std::nullptr_t) { setNil(key); }

    // table[index] = value (raw).
    void set(int index, float value);
    void set(int index, double value) { set(index, static_cast<float>(value)); }
    void set(int index, int value) { set(index, static_cast<float>(value)); }
    void set(int index, bool value);
    void set(int index, const char* value) { set(index, StringRef(value)); }
    void set(int index, const std::string& value) { set(index, StringRef(value)); }
    void set(int index, StringRef value);
    void set(int index, const LuaTable& value);
    void set(int index, std::nullptr_t);

    // Removes key.
    void setNil(StringRef key);
    bool isNil(StringRef key) const;

    // Lenient typed reads: T is float, double, int, bool or std::string; a
    // missing field gives 0, false or "". Strings stop at their first zero byte.
    template <class T>
    T get(StringRef key) const;
    template <class T>
    T get(int index) const;

    // The table down a path of keys, table[k1][k2]...: what chained
    // get<LuaTable> calls give, the first key whose value is no table throwing
    // their LuaException, with one reference made (the result's) instead of one
    // per level.
    LuaTable getTable(std::initializer_list<StringRef> path) const;

    // Raw field tests; they never throw. isNumber also holds for numeric
    // strings, isString also for numbers.
    bool isNumber(StringRef key) const;
    bool isString(StringRef key) const;
    bool isBoolean(StringRef key) const;
    bool isTable(StringRef key) const;
    bool isFunction(StringRef key) const;

    // Calls the function stored under name with string arguments, no results;
    // throws what lua::LuaState::call throws (also when the field is no function).
    void call(const char* name);
    void call(const char* name, const std::string& a);
    void call(const char* name, const std::string& a, const std::string& b);
    // The same with any mix of float, double, int, bool, string and LuaTable
    // arguments (an empty LuaTable passes nil), pushed in order.
    template <class... A>
    void call(const char* name, const A&... args) {
        PendingCall pending(*this, name, static_cast<int>(sizeof...(A)));
        (pending.push(args), ...);
        pending.run(static_cast<int>(sizeof...(A)));
    }

    // Number of key/value pairs.
    int size() const;

    // beginVisit, the walk of the pairs (string keys other than "_G" by name,
    // number keys by index; functions, userdata and threads skipped; nested
    // tables bracketed by beginTable/endTable), endVisit.
    void accept(LuaTableVisitor* visitor) const;

    // Runs the stream's chunk (named by the stream's name) with this table as
    // its environment: its global assignments become fields of the table.
    void execute(io::InputStream* stream);

    // Writes the table as Lua source. indent 0 and inner false give a file of
    // "name = value" lines for the identifier keys. Deeply nested tables are
    // written so that Lua's parser can read them back (records instead of the
    // array run); a table nested more than 80 levels deep (or reaching itself)
    // throws LuaException.
    void serialize(io::OutputStream* out, int indent = 0, bool inner = false) const;

    // The table on top of the stack of the table's state, serialised as above.
    static void serializeTop(LuaState* state, io::OutputStream* out, int indent, bool inner);
    // The value at index as Lua source (numbers round-trip exactly).
    static void writeValue(LuaState* state, io::OutputStream* out, int index, int indent);
    // The bytes of a string literal body with Lua's escapes.
    static void writeStringLiteral(io::OutputStream* out, StringRef text);

private:
    friend class LuaState;
    // The function of one call on the stack, its arguments pushed one by one;
    // the stack is restored when it goes.
    class PendingCall {
    public:
        PendingCall(const LuaTable& table, const char* name, int count);
        void push(float value);
        void push(double value) { push(static_cast<float>(value)); }
        void push(int value);
        void push(bool value);
        void push(const char* value);
        void push(const std::string& value);
        void push(StringRef value);
        void push(const LuaTable& value);
        void run(int count);

    private:
        LuaState* state_;
        LuaStackGuard guard_;
    };

    LuaTable(LuaState* state, int index, Unkept tag) : RefBase(state, index, tag) {}
};

template <>
float LuaTable::get<float>(StringRef key) const;
template <>
double LuaTable::get<double>(StringRef key) const;
template <>
int LuaTable::get<int>(StringRef key) const;
template <>
bool LuaTable::get<bool>(StringRef key) const;
template <>
std::string LuaTable::get<std::string>(StringRef key) const;
// Strict reads: the field must hold a table (or function); anything else, nil
// included, throws LuaException "Tried to get a Lua table from index '{0}', but
// type was {1}" (or "... a Lua function ...") with the key and Lua's type name.
template <>
LuaTable LuaTable::get<LuaTable>(StringRef key) const;
template <>
LuaTable LuaTable::get<LuaTable>(int index) const;
template <>
LuaFunction LuaTable::get<LuaFunction>(StringRef key) const;
template <>
float LuaTable::get<float>(int index) const;
template <>
bool LuaTable::get<bool>(int index) const;
template <>
std::string LuaTable::get<std::string>(int index) const;

// A non-empty name of letters, digits and "_" not starting with a digit, and
// not one of Lua's 21 reserved words.
bool isIdentifier(StringRef text);

}  // namespace lua

// A native object that scripts see as a Lua table: key 0 holds the object's
// address (light userdata), "_G" the globals, "this" the table itself, and each
// method is a field holding a C closure that calls a member function.
//
// Closure layout (the contract of every trampoline): a C function with exactly
// three light-userdata upvalues: the object whose member function is called,
// then the two words of the member function pointer, copied byte for byte (so
// the same code works with the x86-64 and the ARM member-pointer layouts).
// Scripts call methods as fields (obj.method(a, b)); the table is not an
// argument.
//
// A std::exception leaving a method becomes the Lua error the core makes of a
// native exception (status LUA_ERREXCEPTION, "C++ exception: <what>", the
// exception kept in the thread's slot for LuaState::call to rethrow), raised
// from the trampoline's own handler. Anything else leaves the trampoline as it is.
//
// Lifetime: destroying the object clears key 0 and the object upvalue of every
// closure it made, so a script that still holds the table or a method gets a
// LuaException instead of reaching freed memory. Not copyable.
#pragma once

#include <cstring>
#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua/LuaFunction.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace lua {

class LuaObject : public LuaTable {
public:
    // The three upvalues of a method closure.
    struct MethodWords {
        void* object;      // the native object whose member function is called
        void* function;    // the member function pointer's first word
        void* adjustment;  // its second word
    };

    explicit LuaObject(LuaState* state);
    ~LuaObject() override;

    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

    // table[name] = a closure of trampoline over the three words.
    void setMethod(const char* name, const MethodWords& words, lua_CFunction trampoline);

    // A raw method: reads its arguments and pushes its results itself; returns
    // the number of results.
    template <class T, class U>
    void setMethod(const char* name, T* object, int (U::*method)(LuaState*)) {
        using M = int (U::*)(LuaState*);
        setMethod(name, methodWords<U, M>(object, method), &rawTrampoline<U, M>);
    }
    // A typed method: arguments are read with the strict reads of their types
    // (float, double, int, bool, const char*, std::string, LuaTable,
    // LuaFunction), the result (if any) is pushed.
    template <class T, class U, class R, class... A>
    void setMethod(const char* name, T* object, R (U::*method)(A...)) {
        using M = R (U::*)(A...);
        setMethod(name, methodWords<U, M>(object, method), &typedTrampoline<U, M, R, A...>);
    }
    template <class T, class U, class R, class... A>
    void setMethod(const char* name, T* object, R (U::*method)(A...) const) {
        using M = R (U::*)(A...) const;
        setMethod(name, methodWords<U, M>(object, method), &typedTrampoline<U, M, R, A...>);
    }

    // The state object of the calling Lua thread (registry[L]) and the running
    // closure's three words. Throws LuaException when the closure's object was
    // destroyed or the thread has no state object.
    static void getCallContext(lua_State* L, LuaState*& state, MethodWords& words);

    // Called only inside the handler of e, on the thread L that ran the method:
    // raises e as the core's handler would (see the class comment), without the
    // rethrow that handler needs to learn the exception's type.
    [[noreturn]] static void raiseNativeError(lua_State* L, const std::exception& e);

    template <class U, class M>
    static MethodWords methodWords(U* object, M method) {
        static_assert(std::is_member_function_pointer<M>::value, "a member function pointer");
        static_assert(sizeof(M) == 2 * sizeof(void*), "member pointers of two words");
        void* words[2];
        std::memcpy(words, &method, sizeof method);
        return MethodWords{static_cast<void*>(object), words[0], words[1]};
    }

    template <class M>
    static M memberPointer(const MethodWords& words) {
        void* pair[2] = {words.function, words.adjustment};
        M method;
        std::memcpy(&method, pair, sizeof method);
        return method;
    }

private:
    template <class T>
    struct Arg;

    template <class T>
    static void pushResult(LuaState* state, const T& value);

    template <class U, class M>
    static int rawTrampoline(lua_State* L) {
        try {
            LuaState* state;
            MethodWords words;
            getCallContext(L, state, words);
            return (static_cast<U*>(words.object)->*memberPointer<M>(words))(state);
        } catch (const std::exception& e) {
            raiseNativeError(L, e);
        }
    }

    template <class U, class M, class R, class... A>
    static int typedTrampoline(lua_State* L) {
        try {
            LuaState* state;
            MethodWords words;
            getCallContext(L, state, words);
            return invoke<U, M, R, A...>(state, static_cast<U*>(words.object), memberPointer<M>(words),
                                         std::index_sequence_for<A...>{});
        } catch (const std::exception& e) {
            raiseNativeError(L, e);
        }
    }

    template <class U, class M, class R, class... A, size_t... I>
    static int invoke(LuaState* state, U* object, M method, std::index_sequence<I...>) {
        // A braced list reads the arguments left to right, so the first wrong
        // one is the one reported.
        std::tuple<typename Arg<std::decay_t<A>>::Type...> args{
            Arg<std::decay_t<A>>::read(state, static_cast<int>(I) + 1)...};
        (void)args;
        (void)state;
        if constexpr (std::is_void<R>::value) {
            (object->*method)(std::get<I>(args)...);
            return 0;
        } else {
            pushResult(state, (object->*method)(std::get<I>(args)...));
            return 1;
        }
    }

    LuaTable methods_;  // every closure made by setMethod, cleared on destruction
};

template <>
struct LuaObject::Arg<float> {
    using Type = float;
    static float read(LuaState* s, int i) { return s->toNumber(i); }
};
template <>
struct LuaObject::Arg<double> {
    using Type = double;
    static double read(LuaState* s, int i) { return s->toNumber(i); }
};
template <>
struct LuaObject::Arg<int> {
    using Type = int;
    static int read(LuaState* s, int i) { return s->toInt(i); }
};
template <>
struct LuaObject::Arg<bool> {
    using Type = bool;
    static bool read(LuaState* s, int i) { return s->toBoolean(i); }
};
template <>
struct LuaObject::Arg<const char*> {
    using Type = const char*;
    static const char* read(LuaState* s, int i) { return s->toString(i); }
};
template <>
struct LuaObject::Arg<std::string> {
    using Type = std::string;
    static std::string read(LuaState* s, int i) { return s->toString(i); }
};
template <>
struct LuaObject::Arg<LuaTable> {
    using Type = LuaTable;
    static LuaTable read(LuaState* s, int i) { return s->toTable(i); }
};
template <>
struct LuaObject::Arg<LuaFunction> {
    using Type = LuaFunction;
    static LuaFunction read(LuaState* s, int i) { return s->toFunction(i); }
};

template <>
inline void LuaObject::pushResult<float>(LuaState* s, const float& v) { s->pushNumber(v); }
template <>
inline void LuaObject::pushResult<double>(LuaState* s, const double& v) { s->pushNumber(static_cast<float>(v)); }
template <>
inline void LuaObject::pushResult<int>(LuaState* s, const int& v) { s->pushInt(v); }
template <>
inline void LuaObject::pushResult<bool>(LuaState* s, const bool& v) { s->pushBoolean(v); }
template <>
inline void LuaObject::pushResult<std::string>(LuaState* s, const std::string& v) { s->pushString(v); }
template <>
inline void LuaObject::pushResult<const char*>(LuaState* s, const char* const& v) { s->pushString(v); }
template <>
inline void LuaObject::pushResult<LuaTable>(LuaState* s, const LuaTable& v) {
    detail::pushRef(s->getLuaState(), &v);
}

}  // namespace lua

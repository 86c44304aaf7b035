// Native objects bound to Lua tables: table layout, raw and typed methods, the
// call context, virtual dispatch, and safety after the object is destroyed.
#include "LuaTestSupport.h"

#include <thread>

#include <io/IOException.h>
#include <lang/NestedException.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaStackGuard.h>
#include <lua/PanicException.h>
#include <lua/StackTrace.h>

namespace lua {
namespace test {
namespace {

class Base {
public:
    virtual ~Base() = default;
    virtual std::string kind() { return "base"; }
    int padding = 0;  // makes the second base below sit at a non-zero offset
};

// The object under test, with methods of several shapes: typed, raw (taking a LuaState), const,
// virtual and throwing. LuaObject comes after Base, so its address differs from the Counter's, and
// a binding that confused the two pointers would call the methods with a wrong this.
class Counter : public Base, public LuaObject {
public:
    explicit Counter(LuaState* state) : LuaObject(state) {
        setMethod("add", this, &Counter::add);
        setMethod("raw", this, &Counter::raw);
        setMethod("greet", this, &Counter::greet);
        setMethod("kind", this, &Counter::kind);
        // Bound through a pointer to the base's member, yet the call is virtual and reaches
        // Counter::kind.
        setMethod("baseKind", this, &Base::kind);
        setMethod("where", this, &Counter::where);
        setMethod("sum", this, &Counter::sum);
        setMethod("keys", this, &Counter::keys);
        setMethod("callBack", this, &Counter::callBack);
        setMethod("total", this, &Counter::getTotal);
        setMethod("fail", this, &Counter::fail);
        setMethod("failRaw", this, &Counter::failRaw);
        setMethod("throwInt", this, &Counter::throwInt);
        setMethod("relay", this, &Counter::relay);
    }

    float add(float amount) {
        total += amount;
        return total;
    }
    // Pushes its argument count and the state it was called with.
    int raw(LuaState* state) {
        lastState = state;
        const int n = state->getTop();
        state->pushInt(n);
        return 1;
    }
    std::string greet(const std::string& name, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += "hi " + name + ";";
        return out;
    }
    std::string kind() override { return "counter"; }
    bool where(const char* text) { return std::string(text) == "here"; }
    void sum(LuaTable table) { total += table.get<float>("x") + table.get<float>("y"); }
    int keys(LuaTable table) { return table.size(); }
    void callBack(LuaFunction f) { callback = f; }
    float getTotal() const { return total; }
    // Throw io::IOException / LuaException with the text, remembering the
    // thrown object's address.
    void fail(const std::string& text) {
        try {
            throw io::IOException(text.c_str());
        } catch (const io::IOException& e) {
            // Caught by reference, e is the exception object itself, and the bare throw passes
            // that same object on. Writing "throw e" would send a copy from another address and
            // break the tests that compare addresses.
            thrown = &e;
            throw;
        }
    }
    int failRaw(LuaState* state) {
        try {
            // The strict read sits inside the try, so a LuaException for a missing or non-string
            // argument is remembered as well.
            throw LuaException(state->toString(1));
        } catch (const LuaException& e) {
            thrown = &e;
            throw;
        }
    }
    // An int has no what() from which a Lua message could be made.
    void throwInt() { throw 42; }
    // Calls its argument unprotected.
    int relay(LuaState* state) {
        // With no arguments and no results, the function called is the top value: relay's own last
        // argument.
        lua_call(state->getLuaState(), 0, 0);
        return 0;
    }

    float total = 0;
    // Address of the exception last thrown by fail or failRaw. It is for comparison and must not
    // be dereferenced, since the exception may be gone.
    const void* thrown = nullptr;
    // State handed to the last raw call: the main one, or a coroutine's when the call came from
    // there.
    LuaState* lastState = nullptr;
    LuaFunction callback;
};

class LuaObjectTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        counter = std::make_unique<Counter>(state.get());
        state->getGlobals()->set("counter", counter.get());
    }
    void TearDown() override {
        // The object goes before the state it is bound to, and so does the function reference in
        // its callback member.
        counter.reset();
        LuaTest::TearDown();
    }
    std::unique_ptr<Counter> counter;
};

TEST_F(LuaObjectTest, TableLayout) {
    LuaObject plain(state.get());
    state->getGlobals()->set("plain", &plain);
    // The three entries expected are "this" (the table itself), "_G", and the object's address at
    // index 0.
    run("n = 0; for k in pairs(plain) do n = n + 1 end\n"
        "selfRef = plain.this == plain\n"
        "globals = plain._G == _G\n"
        "light = type(plain[0])");
    EXPECT_EQ(state->getGlobals()->get<int>("n"), 3);
    EXPECT_TRUE(state->getGlobals()->get<bool>("selfRef"));
    EXPECT_TRUE(state->getGlobals()->get<bool>("globals"));
    EXPECT_EQ(state->getGlobals()->get<std::string>("light"), "userdata");
    plain.push();
    state->rawGetI(-1, 0);
    EXPECT_EQ(state->toUserData(-1), static_cast<LuaObject*>(&plain));
    // The object's table and the light userdata read from it.
    state->pop(2);
}

TEST_F(LuaObjectTest, TypedAndRawMethods) {
    // The total runs 0 + 2.5 = 2.5, then + 1 = 3.5, and sum adds 1 + 2, so total() gives 6.5. The
    // calls use a dot, so the table is not passed.
    run("a = counter.add(2.5)\n"
        "b = counter.add(1)\n"
        "g = counter.greet('bob', 2)\n"
        "k = counter.kind()\n"
        "bk = counter.baseKind()\n"
        "w = counter.where('here')\n"
        "counter.sum({x = 1, y = 2})\n"
        "n = counter.keys({1, 2, 3})\n"
        "r = counter.raw(1, 2, 3)\n"
        "t = counter.total()");
    LuaTable* g = state->getGlobals();
    EXPECT_EQ(g->get<float>("a"), 2.5f);
    EXPECT_EQ(g->get<float>("b"), 3.5f);
    EXPECT_EQ(g->get<std::string>("g"), "hi bob;hi bob;");
    EXPECT_EQ(g->get<std::string>("k"), "counter");
    EXPECT_EQ(g->get<std::string>("bk"), "counter") << "a virtual base function calls the override";
    EXPECT_TRUE(g->get<bool>("w"));
    EXPECT_EQ(g->get<int>("n"), 3);
    EXPECT_EQ(g->get<int>("r"), 3) << "the table is not an argument";
    EXPECT_EQ(g->get<float>("t"), 6.5f);
    EXPECT_EQ(counter->lastState, state.get());
}

TEST_F(LuaObjectTest, WrongArgumentTypeReachesTheCaller) {
    // A number where a string is due; a colon call, which puts the table at position 1 and moves
    // the real argument to 2; and a call without arguments, reported as INVALID.
    run("function bad() counter.greet(5, 1) end\n"
        "function colon() counter:greet(1) end\n"
        "function missing() counter.add() end");
    struct Case {
        const char* function;
        std::string start;
    } cases[] = {
        {"bad", "Excepted type STRING at stack position 1 but found NUMBER\nluasym stack trace:\n"},
        {"colon", "Excepted type STRING at stack position 1 but found TABLE\nluasym stack trace:\n"},
        {"missing", "Excepted type NUMBER at stack position 1 but found INVALID\nluasym stack trace:\n"},
    };
    for (const auto& c : cases) {
        pushGlobal(c.function);
        // Compared as a prefix, because the stack trace that follows depends on the call.
        EXPECT_THAT(callError(), testing::StartsWith(c.start)) << c.function;
    }
}

// A method's exception reaches Lua as the core's error of a native exception
// (status 7, "C++ exception: <what>", no position: the failing function is a C
// function) and a native caller of the protected call as the very object thrown.
TEST_F(LuaObjectTest, MethodExceptionIsTheNativeErrorOfTheCall) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"counter.fail('disk gone')", "C++ exception: disk gone"},
        {"counter.failRaw('bad table')", "C++ exception: bad table"},
    };
    for (const auto& c : cases) {
        run(std::string("function f() ") + c.call + " end");
        pushGlobal("f");
        EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERREXCEPTION) << c.call;
        EXPECT_STREQ(lua_tostring(L, -1), c.message);
        lua_pop(L, 1);
        // The exception must still be in its slot after lua_pcall has returned and the message has
        // been popped.
        ASSERT_TRUE(luai_exceptionslot(L)) << c.call;
        try {
            std::rethrow_exception(luai_exceptionslot(L));
        } catch (const std::exception& e) {
            // The same address proves that the thrown object itself was carried through Lua, not a
            // copy or a new exception made from the message.
            EXPECT_EQ(static_cast<const void*>(&e), counter->thrown) << c.call;
        }

        // The same failure caught by Lua code: msg must be the very text the native caller found.
        run(std::string("ok, msg = pcall(function() ") + c.call + " end)");
        EXPECT_FALSE(state->getGlobals()->get<bool>("ok"));
        EXPECT_EQ(state->getGlobals()->get<std::string>("msg"), c.message);

        // With the trace handler, the handler sees the same message.
        lua_pushcfunction(L, static_cast<lua_CFunction>(tracebackHandler));
        pushGlobal("f");
        // The handler is at -2, since it was pushed before f.
        EXPECT_EQ(lua_pcall(L, 0, 0, -2), LUA_ERREXCEPTION);
        EXPECT_THAT(lua_tostring(L, -1), testing::StartsWith(std::string(c.message) + "\nluasym stack trace:\n"));
        // Drops the message and also the handler, which lua_pcall does not remove.
        lua_settop(L, startTop);
    }

    pushGlobal("f");  // the failRaw case: a LuaException
    try {
        // Here the exception comes out with its C++ type, so it can be caught by type, and what()
        // is the bare text without the "C++ exception: " prefix that Lua code sees.
        state->call(0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(static_cast<const void*>(&e), counter->thrown);
        EXPECT_STREQ(e.what(), "bad table");
    }
    run("function g() counter.fail('disk gone') end");
    pushGlobal("g");
    EXPECT_THROW(state->call(0, 0), io::IOException);
    // Neither failed call may leave its function or a message on the stack.
    EXPECT_EQ(state->getTop(), startTop);

    // Not a std::exception: the core's own handling, which keeps it as it is.
    run("ok, msg = pcall(counter.throwInt)");
    EXPECT_EQ(state->getGlobals()->get<std::string>("msg"), "Unrecognized C++ exception");
    pushGlobal("counter");
    lua_getfield(L, -1, "throwInt");
    // Takes out the object's table below the method, so that the function is all that was pushed
    // for the call.
    lua_remove(L, -2);
    try {
        state->call(0, 0);
        ADD_FAILURE() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, 42);
    }
}

// A panic leaving an unprotected call passes through the methods it crosses
// unchanged: the caller gets the panic over the first native exception, not a
// panic over a panic.
TEST_F(LuaObjectTest, PanicPassesThroughMethods) {
    run("function inner() counter.fail('disk gone') end");
    pushGlobal("counter");
    lua_getfield(L, -1, "relay");
    lua_remove(L, -2);
    pushGlobal("inner");
    try {
        // Neither this call nor the one relay makes is protected. The failure in inner therefore
        // becomes a panic, whose exception has to cross relay's native frame on its way here.
        lua_call(L, 1, 0);
        ADD_FAILURE() << "no exception";
    } catch (const PanicException& e) {
        EXPECT_THAT(e.what(), testing::StartsWith("C++ exception: disk gone"));
        // The cast searches the real type of the thrown object for its nested part. If relay had
        // wrapped the panic again, the nested exception would be a PanicException and the check
        // below would fail.
        auto nested = dynamic_cast<const lang::nested_exception*>(&e);
        ASSERT_NE(nested, nullptr);
        EXPECT_THROW(nested->rethrow_nested(), io::IOException);
    }
    // No guard or protected call restores the top on this path, so it is done by hand.
    lua_settop(L, startTop);
    // The state still works, and a later failure is an ordinary one.
    run("ok, msg = pcall(counter.fail, 'later')");
    EXPECT_EQ(state->getGlobals()->get<std::string>("msg"), "C++ exception: later");
}

TEST_F(LuaObjectTest, CopiedMethodStillCallsItsObject) {
    Counter other(state.get());
    state->getGlobals()->set("other", &other);
    // A method is bound to its object, not to the table it is read from: 1 + 2 both go to
    // counter.total, and other.total stays 0.
    run("local f = counter.add\n"
        "other.stolen = f\n"
        "f(1); other.stolen(2)");
    EXPECT_EQ(counter->total, 3.0f);
    EXPECT_EQ(other.total, 0.0f);
}

TEST_F(LuaObjectTest, MethodInsideCoroutineUsesItsThread) {
    // The first resume passes 4: raw counts two arguments, then add makes the total 4 and the
    // coroutine yields it. The second resume lets it return n, the 2 counted before.
    run("co = coroutine.create(function(a)\n"
        "  local n = counter.raw(a, a)\n"
        "  coroutine.yield(counter.add(a))\n"
        "  return n\n"
        "end)\n"
        "ok1, first = coroutine.resume(co, 4)\n"
        "ok2, second = coroutine.resume(co)");
    LuaTable* g = state->getGlobals();
    EXPECT_TRUE(g->get<bool>("ok1"));
    EXPECT_EQ(g->get<float>("first"), 4.0f);
    EXPECT_EQ(g->get<int>("second"), 2);
    ASSERT_NE(counter->lastState, nullptr);
    // The arguments lie on the coroutine's own stack, so raw must be given that thread's state and
    // not the main one.
    EXPECT_NE(counter->lastState, state.get());
    EXPECT_TRUE(counter->lastState->isThread());
}

TEST_F(LuaObjectTest, CallbackFromCoroutineOutlivesIt) {
    // The wrapped coroutine runs to its end and nothing in the script refers to it afterwards. The
    // two full collections would free it if the callback did not keep it alive.
    run("coroutine.wrap(function() counter.callBack(function(x) result = x end) end)()\n"
        "collectgarbage(); collectgarbage()");
    ASSERT_FALSE(counter->callback.isEmpty());
    // The coroutine is gone; the reference keeps its thread state usable.
    LuaState* owner = counter->callback.getState();
    // The call below is made on the state the reference names, so the guard has to watch that
    // stack and not the main one.
    LuaStackGuard guard(owner);
    detail::pushRef(owner->getLuaState(), &counter->callback);
    owner->pushString("late");
    owner->call(1, 0);
    // The coroutine shares its globals with the main state, which therefore sees the result.
    EXPECT_EQ(state->getGlobals()->get<std::string>("result"), "late");
    counter->callback = LuaFunction();
}

TEST_F(LuaObjectTest, DestroyedObjectRaisesInsteadOfDangling) {
    auto doomed = std::make_unique<Counter>(state.get());
    state->getGlobals()->set("doomed", doomed.get());
    // Keeps the function apart from the object's table, so both ways to a dead object are tried:
    // the saved function and a lookup in the table.
    run("keep = doomed.add");
    doomed.reset();
    // The scripts can outlive the object. A call must then raise an error that pcall catches, and
    // index 0 must be nil so that no stale address can be read from it.
    run("ok, msg = pcall(keep, 1)\n"
        "ok2 = pcall(function() return doomed.add(1) end)\n"
        "zero = doomed[0]");
    LuaTable* g = state->getGlobals();
    EXPECT_FALSE(g->get<bool>("ok"));
    EXPECT_EQ(g->get<std::string>("msg"), "C++ exception: Method called on a destroyed native object");
    EXPECT_FALSE(g->get<bool>("ok2"));
    EXPECT_TRUE(g->isNil("zero"));
}

TEST_F(LuaObjectTest, MemberPointerWordsRoundTrip) {
    // The member pointer and its object are broken into plain words, and the pointer is rebuilt
    // with the same type. As kind is virtual, the words must also keep what virtual dispatch
    // needs.
    auto words = LuaObject::methodWords<Counter>(counter.get(), &Counter::kind);
    auto back = LuaObject::memberPointer<std::string (Counter::*)()>(words);
    EXPECT_EQ((counter.get()->*back)(), "counter");
    EXPECT_EQ(words.object, static_cast<void*>(counter.get()));
}

// Counts the calls whose call context named another state than its own.
class ContextCheck : public LuaObject {
public:
    explicit ContextCheck(LuaState* state) : LuaObject(state), own(state) {
        setMethod("check", this, &ContextCheck::check);
    }
    int check(LuaState* state) {
        // The comparison adds 0 or 1. Calls from the main chunk run on the object's own state, so
        // a mismatch means the context of another state was used.
        wrong += state != own;
        return 0;
    }
    LuaState* own;
    int wrong = 0;
};

// States used on different native threads (each state on one thread) must not
// see each other's call context.
TEST(LuaObjectThreadTest, StatesOnTwoThreadsGetTheirOwnCallContext) {
    // Each thread creates and uses a state of its own, so the two share nothing but what the
    // binding itself shares. The object is declared after the state and is thus destroyed before
    // it.
    auto work = [](int* wrong) {
        LuaState state;
        ContextCheck object(&state);
        state.getGlobals()->set("object", &object);
        // The many calls make it likely that both loops run at the same time.
        const std::string code = "for i = 1, 20000 do object.check() end";
        io::ByteArrayInputStream stream(code.data(), code.size());
        state.execute(&stream, "=threads", nullptr);
        *wrong = object.wrong;
    };
    // The -1 tells a thread that never stored its count from one that counted no mismatch.
    int wrong[2] = {-1, -1};
    std::thread first(work, &wrong[0]);
    std::thread second(work, &wrong[1]);
    // Both joins must come before the checks: they order the threads' writes to wrong before the
    // reads here.
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

}  // namespace
}  // namespace test
}  // namespace lua

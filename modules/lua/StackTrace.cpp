// The "luasym" stack trace: reads the core's call information and prototypes
// directly (lstate.h, lobject.h), so it works also where the debug API would
// allocate or raise errors. It only reads the state.
#include <lua/StackTrace.h>

#include <cstdarg>
#include <cstdio>

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

#include <lang/Format.h>
#include <lang/MurmurHash3.h>
#include <lang/Strings.h>

namespace lua {

namespace {

const char RULE[] = "****************************************\n";  // 40 asterisks

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// vsnprintf returns the length the full text would need, so longer text is cut to the 127
// characters that fit beside the terminator. A negative result, a formatting failure, appends
// nothing.
void appendf(std::string& out, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

// Callers pass the previous result as the seed, which chains several blocks into one hash.
uint32_t hashBytes(const void* data, size_t size, uint32_t seed) {
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    return lang::murmurHash3(begin, begin + size, seed);
}

void* functionAddress(lua_CFunction f) { return reinterpret_cast<void*>(f); }

// Walks the stored length instead of stopping at a zero byte, so a string holding a, newline and
// zero comes out as "a\n\x00". Byte 127 is below the escape limit and is written as it is.
void dumpString(const TString* s, std::string& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(getstr(s));
    out += '"';
    for (size_t i = 0; i < s->tsv.len; ++i) {
        unsigned char c = p[i];
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                // Bytes of 128 and above are escaped too, so that a trace never
                // carries broken UTF-8 into the log.
                if (c < 32 || c >= 128)
                    appendf(out, "\\x%02x", c);
                else
                    out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The depth limit also ends the recursion with dumpValue for a table that contains itself. A table
// at depth 0 shows its values at depth 1, and tables inside those at depth 2 appear as "{ ... }".
void dumpTable(lua_State* L, const Table* t, std::string& out, int depth) {
    if (depth >= 2) {
        out += "{ ... }";
        return;
    }
    const std::string indent(static_cast<size_t>(2 * (depth + 1)), ' ');
    out += "{\n";
    // Array values carry no key, and nil ones are printed too, so the position of a line gives the
    // Lua index: the first line is index 1.
    for (int i = 0; i < t->sizearray; ++i) {
        out += indent;
        dumpValue(L, &t->array[i], out, depth + 1);
        out += ",\n";
    }
    for (int i = 0; i < sizenode(t); ++i) {
        const Node* n = gnode(t, i);
        // A removed entry keeps its node with a nil value, and the collector may have marked its
        // key dead. Skipping it here keeps dumpValue away from such a key.
        if (ttisnil(gval(n))) continue;
        out += indent;
        out += '[';
        dumpValue(L, key2tval(n), out, depth + 1);
        out += "] = ";
        dumpValue(L, gval(n), out, depth + 1);
        out += ",\n";
    }
    out.append(static_cast<size_t>(2 * depth), ' ');
    out += '}';
}

}  // namespace

// Each step seeds the next, so the order of the parts and the width of each hashed value are part
// of the result. Changing either gives other hashes, and the offline tool could no longer match
// them to a script. Nil constants add nothing, and the prototypes in p->p are not visited.
uint32_t hashPrototype(const Proto* p, uint32_t seed) {
    uint32_t h = hashBytes(p->code, sizeof(Instruction) * static_cast<size_t>(p->sizecode), seed);
    for (int i = 0; i < p->sizek; ++i) {
        const TValue* k = &p->k[i];
        switch (ttype(k)) {
            case LUA_TBOOLEAN: {
                // Copied to an int so that a fixed-size object is hashed, not the tagged value
                // with its padding.
                int b = bvalue(k);
                h = hashBytes(&b, sizeof b, h);
                break;
            }
            case LUA_TNUMBER: {
                lua_Number n = nvalue(k);
                h = hashBytes(&n, sizeof n, h);
                break;
            }
            case LUA_TSTRING: h = hashBytes(svalue(k), rawtsvalue(k)->tsv.len, h); break;
            case LUA_TFUNCTION:
                // Lua 5.1 keeps nested prototypes in p->p, not among the
                // constants; handled for a core that would put them here.
                if (!clvalue(k)->c.isC) h = hashPrototype(clvalue(k)->l.p, h);
                break;
            default: break;
        }
    }
    // The line range separates functions with equal code and constants that stand at different
    // places in a script.
    h = hashBytes(&p->linedefined, sizeof p->linedefined, h);
    h = hashBytes(&p->lastlinedefined, sizeof p->lastlinedefined, h);
    return h;
}

// Reads the tagged value directly and calls no metamethod, so __tostring and __index have no
// effect on the text. Tables go to dumpTable, which calls back here with the depth raised by one.
void dumpValue(lua_State* L, const TValue* o, std::string& out, int depth) {
    switch (ttype(o)) {
        case LUA_TNIL: out += "nil"; break;
        case LUA_TBOOLEAN: out += bvalue(o) ? "true" : "false"; break;
        case LUA_TLIGHTUSERDATA: appendf(out, "<light userdata: %p>", pvalue(o)); break;
        case LUA_TNUMBER: appendf(out, "%f", static_cast<double>(nvalue(o))); break;
        case LUA_TSTRING: dumpString(rawtsvalue(o), out); break;
        case LUA_TTABLE: dumpTable(L, hvalue(o), out, depth); break;
        case LUA_TFUNCTION:
            if (clvalue(o)->c.isC)
                appendf(out, "C/C++ %p", functionAddress(clvalue(o)->c.f));
            else
                appendf(out, "Lua %08x", hashPrototype(clvalue(o)->l.p, PROTOTYPE_HASH_SEED));
            break;
        // The block handed to native code starts right after the Udata header, so adding 1 prints
        // the same address lua_touserdata returns.
        case LUA_TUSERDATA: appendf(out, "<userdata: %p>", static_cast<void*>(rawuvalue(o) + 1)); break;
        case LUA_TTHREAD:
            appendf(out, "<thread: %s>", thvalue(o) == G(L)->mainthread ? "main" : "coroutine");
            break;
        default: out += "?"; break;
    }
}

std::string stackTrace(lua_State* L) {
    std::string out = "\nluasym stack trace:\n";
    out += RULE;
    const CallInfo* innermostLua = nullptr;
    // base_ci is the thread's base entry and stands for no call, so the walk stops before it.
    for (const CallInfo* ci = L->ci; ci > L->base_ci; --ci) {
        if (!isLua(ci)) {
            // isLua is also false when the slot holds no function, so the type is checked before
            // the closure is read. Such a frame prints a null address.
            void* f = ttisfunction(ci->func) ? functionAddress(ci_func(ci)->c.f) : nullptr;
            appendf(out, "C/C++ %p 0 0\n", f);
            continue;
        }
        if (!innermostLua) innermostLua = ci;
        const Proto* p = ci_func(ci)->l.p;
        // Only the current frame has its position in L->savedpc; the other frames had theirs
        // stored in their CallInfo when they made a call.
        const Instruction* pc = (ci == L->ci) ? L->savedpc : ci->savedpc;
        // The saved pc points at the next instruction, so 1 is taken off: with pc at code + 5 the
        // frame is at instruction 4.
        unsigned index = static_cast<unsigned>(pc - p->code - 1);
        // The dump below starts at stack + 1, so this is the zero-based dump line of the frame's
        // first register. A base at stack + 5 gives 4, the fifth "= " line.
        int base = static_cast<int>(ci->base - L->stack) - 1;
        appendf(out, "Lua %08x %u %i\n", hashPrototype(p, PROTOTYPE_HASH_SEED), index, base);
    }
    out += RULE;
    if (innermostLua) {
        // Slots above the current top are not live (the collector clears them
        // lazily), so the dump stops at the top when it lies below the frame's.
        StkId end = innermostLua->top < L->top ? innermostLua->top : L->top;
        // Starts at the outermost frame, so the slots of the callers are shown as well. With no
        // Lua frame on the stack this section stays empty between the two rules.
        for (StkId slot = L->stack + 1; slot < end; ++slot) {
            out += "= ";
            dumpValue(L, slot, out, 0);
            out += '\n';
        }
    }
    out += RULE;
    return out;
}

void appendStackTrace(lua_State* L, int /*level*/) {
    // A number is converted to a string in its stack slot; other non-string values give null. The
    // text is copied before the pop below, after which the collector may free the string. Copying
    // from a char pointer ends the message at its first zero byte.
    const char* message = lua_tolstring(L, -1, nullptr);
    std::string text;
    if (message) {
        text = message;
    } else {
        // A non-string error value (a table, nil): say what it was.
        text = lang::format("(error object is a %s value)", lua_typename(L, lua_type(L, -1)));
    }
    std::string trace = stackTrace(L);
    std::string joined = lang::Format("{0}{1}", text, trace).toString();
    // One value is popped and one pushed, so the stack height is the same after the call.
    lua_pop(L, 1);
    lua_pushlstring(L, joined.data(), joined.size());
}

int tracebackHandler(lua_State* L) { return tracebackHandler(L, 1); }

int tracebackHandler(lua_State* L, int level) {
    appendStackTrace(L, level);
    return 1;
}

}  // namespace lua

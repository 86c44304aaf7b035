// lua::LuaTable::serialize: a table written as Lua source. The top level is a
// file of "name = value" lines for identifier keys; nested tables are
// constructors with their array run first. Numbers are written with the
// shortest "%g" precision that reads back to the same float, so saved games
// keep every value exactly, and no file is written that the parser's limits
// would keep from loading.
#include <lua/LuaTable.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <io/OutputStream.h>
#include <lua/LuaException.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>
#include <lua/detail/StackSpace.h>

namespace lua {

namespace {

void write(io::OutputStream* out, const char* text, size_t n) {
    if (n) out->write(text, n);
}

void write(io::OutputStream* out, const char* text) { write(out, text, std::strlen(text)); }

void writeIndent(io::OutputStream* out, int indent) {
    static const char spaces[] = "                                                                ";
    while (indent > 0) {
        int n = indent < 64 ? indent : 64;
        write(out, spaces, static_cast<size_t>(n));
        indent -= n;
    }
}

// The parser keeps one constant for 0 and -0 (whichever comes first in the
// chunk), so no number is written in a form that depends on the sign of a zero
// constant: -0 is the negation of a string, done when the file runs; the
// infinities are numerals beyond the float range; NaN is 0/0 of either zero.
void writeNumber(io::OutputStream* out, float value) {
    if (std::isnan(value)) return write(out, "0/0");
    if (std::isinf(value)) return write(out, value > 0 ? "1e999" : "-1e999");
    if (value == 0 && std::signbit(value)) return write(out, "-\"0\"");
    char text[32];
    int n = 0;
    // 6 significant digits ("%g") when they suffice, up to 9, which always do.
    for (int digits = 6; digits <= 9; ++digits) {
        n = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value) break;
    }
    write(out, text, static_cast<size_t>(n));
}

bool isSerializableKey(int type) {
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

bool isSerializableValue(int type) { return isSerializableKey(type) || type == LUA_TTABLE; }

}  // namespace

bool isIdentifier(StringRef text) {
    // Built once (a thread-safe static initialisation), destroyed at exit.
    static const std::set<std::string> reserved = {
        "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
        "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};
    if (text.begin == text.end) return false;
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!isAlpha(*text.begin)) return false;
    for (const char* p = text.begin + 1; p < text.end; ++p) {
        if (!isAlpha(*p) && !(*p >= '0' && *p <= '9')) return false;
    }
    return reserved.count(text.str()) == 0;
}

void LuaTable::writeStringLiteral(io::OutputStream* out, StringRef text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.begin);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(text.end);
    const unsigned char* run = p;  // start of the bytes not yet written
    for (; p < end; ++p) {
        const unsigned char c = *p;
        const char* escape = nullptr;
        switch (c) {
            case '\a': escape = "\\a"; break;
            case '\b': escape = "\\b"; break;
            case '\t': escape = "\\t"; break;
            case '\n': escape = "\\n"; break;
            case '\v': escape = "\\v"; break;
            case '\f': escape = "\\f"; break;
            case '\r': escape = "\\r"; break;
            case '"': escape = "\\\""; break;
            case '\'': escape = "\\'"; break;
            case '\\': escape = "\\\\"; break;
            default: break;
        }
        char numeric[8];
        if (!escape && (c < 32 || c > 126)) {
            // A following digit would join the escape: then three digits.
            const bool digitFollows = p + 1 < end && p[1] >= '0' && p[1] <= '9';
            int n = std::snprintf(numeric, sizeof numeric, digitFollows ? "\\%03u" : "\\%u", c);
            if (n < 2 || n > 4) throw LuaException("Failed to generate numerical escape for string literal.");
            escape = numeric;
        }
        if (!escape) continue;
        write(out, reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        write(out, escape);
        run = p + 1;
    }
    write(out, reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
}

namespace {

// Limits of Lua's parser that a file must stay within to be read back. It
// accepts about 200 syntax levels (LUAI_MAXCCALLS, counted together with the C
// calls active when the file is loaded), and it builds a nested constructor in
// registers of the chunk's function, of which there are 250 (MAXSTACK): one for
// each enclosing table, one for each array value of an enclosing table not yet
// stored (they are stored LIST_FLUSH at a time), and one for a record's key
// when the chunk has more than 256 constants.
//
// So a table is written with its array run only while at most RUN_REGISTERS
// registers lie below it (a run adds up to LIST_FLUSH + 1 for what it holds);
// deeper tables write every field as a record, which adds 2. With at most
// MAX_NESTING levels that stays below 81 + 2 * 80 = 241 registers.
constexpr int MAX_NESTING = 80;
constexpr int RUN_REGISTERS = 30;
constexpr int LIST_FLUSH = 50;  // LFIELDS_PER_FLUSH

void serializeTopAt(LuaState* state, io::OutputStream* out, int indent, bool inner, int depth, int base);

// base: the register a table written here would occupy when the file is loaded.
void writeValueAt(LuaState* state, io::OutputStream* out, int index, int indent, int depth, int base) {
    lua_State* L = state->getLuaState();
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN: write(out, lua_toboolean(L, index) ? "true" : "false"); break;
        case LUA_TNUMBER: writeNumber(out, lua_tonumber(L, index)); break;
        case LUA_TSTRING: {
            // The whole string, zero bytes included (written as numeric escapes).
            size_t length = 0;
            const char* s = lua_tolstring(L, index, &length);
            write(out, "\"");
            LuaTable::writeStringLiteral(out, StringRef(s, s + length));
            write(out, "\"");
            break;
        }
        case LUA_TTABLE: {
            if (depth >= MAX_NESTING) throw LuaException("Lua table nested too deeply (or reaching itself)");
            write(out, "{\n");
            detail::reserveLevel(L);
            lua_pushvalue(L, index);
            serializeTopAt(state, out, indent + 4, true, depth + 1, base);
            lua_pop(L, 1);
            writeIndent(out, indent);
            write(out, "}");
            break;
        }
        default: write(out, "nil"); break;
    }
}

// The table on top; base is the register it occupies when loaded (inner only).
void serializeTopAt(LuaState* state, io::OutputStream* out, int indent, bool inner, int depth, int base) {
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(L);
    detail::reserveLevel(L);
    const bool arrayRun = base <= RUN_REGISTERS;  // else every field is a record
    float counter = 0;
    int pending = 0;    // array values the parser holds in registers, not yet stored
    bool first = true;  // nothing written yet
    bool run = true;    // still in the run of array values
    state->pushNil();
    while (state->next(-2)) {
        const int keyType = lua_type(L, -2);
        const int valueType = lua_type(L, -1);
        const bool stringKey = keyType == LUA_TSTRING;
        size_t keyLength = 0;
        const char* keyChars = stringKey ? lua_tolstring(L, -2, &keyLength) : "";
        const StringRef key(keyChars, keyChars + keyLength);  // empty for other key types
        const bool identifier = stringKey && isIdentifier(key);
        if (!isSerializableKey(keyType) || !isSerializableValue(valueType) || (!inner && !identifier)) {
            state->pop(1);
            continue;
        }
        if (run) {
            if (arrayRun && keyType == LUA_TNUMBER && lua_tonumber(L, -2) == counter + 1) {
                if (first && indent > 0) writeIndent(out, indent);
                writeValueAt(state, out, -1, indent, depth, base + 1 + pending);
                write(out, ",");
                counter += 1;
                pending = (pending + 1) % LIST_FLUSH;
                first = false;
                state->pop(1);
                continue;
            }
            if (!first) write(out, "\n");
        }
        // Compared with their length: a key such as "this\0x" is data, not the self link.
        if (stringKey && (key == "_G" || key == "this")) {
            run = false;
            state->pop(1);
            continue;
        }
        // A top-level value is a statement's expression: no table below it.
        const int valueBase = inner ? base + 1 + pending + 1 : 0;
        writeIndent(out, indent);
        if (identifier || !inner) {
            write(out, key.begin, key.size());
        } else {
            write(out, "[");
            writeValueAt(state, out, -2, indent, depth, valueBase);
            write(out, "]");
        }
        write(out, " = ");
        writeValueAt(state, out, -1, indent, depth, valueBase);
        if (inner) write(out, ",");
        write(out, "\n");
        first = false;
        run = false;
        state->pop(1);
    }
    if (run) write(out, "\n");
}

}  // namespace

void LuaTable::writeValue(LuaState* state, io::OutputStream* out, int index, int indent) {
    writeValueAt(state, out, index, indent, 0, 0);
}

void LuaTable::serializeTop(LuaState* state, io::OutputStream* out, int indent, bool inner) {
    serializeTopAt(state, out, indent, inner, 0, 0);
}

void LuaTable::serialize(io::OutputStream* out, int indent, bool inner) const {
    LuaState* state = requireState();
    LuaStackGuard guard(state);
    detail::ensureStack(state->getLuaState(), 1);
    push();
    serializeTop(state, out, indent, inner);
}

}  // namespace lua

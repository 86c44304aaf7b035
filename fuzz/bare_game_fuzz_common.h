// A game object with nothing around it, for the fuzz targets that run Lua on
// GameLua: a null OS, a bare app, the recording context (no GL), resources and a
// Lua state, with the app-data folder in a temporary folder of the process; the
// reader that turns the input into the choices of the programs they build; and
// the game kept across inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <lauxlib.h>
#include <lua.h>
// The table layout, for counting a table's entries; the collector's state.
#include <lgc.h>
#include <lobject.h>
#include <lstate.h>
#include <ltable.h>

#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <game/Resources.h>
#include <game/test/RecordingContext.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <math/Random.h>

#include "direct_calls.h"

namespace gamefuzz {

// Reads the input as a stream of choices; past its end every choice is 0.
// The pieces joined in the order given. The elements of a braced list are
// evaluated left to right, unlike the operands of a + chain, so a program built
// from an input's choices is the same whichever compiler built the target (the
// libFuzzer build and the replay must read an input alike).
inline std::string cat(std::initializer_list<std::string> pieces) {
    std::string out;
    for (const std::string& p : pieces) out += p;
    return out;
}

class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0u; }
    // A Lua number: odd[b] for a byte b below N, else a small whole number.
    template <size_t N>
    std::string number(const char* const (&odd)[N]) {
        const unsigned b = next();
        if (b < N) return odd[b];
        return std::to_string(static_cast<int>(b) - 160);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Points the app-data folder at a new folder made from `pattern` (a path ending
// in XXXXXX); false when none could be made. Meant to run once per process.
inline bool useTemporaryAppData(std::string pattern) {
    const char* dir = mkdtemp(&pattern[0]);
    if (!dir) return false;
    io::setAppDataPath(std::string(dir) + "/");
    return true;
}

// One input's game. The members are built in declaration order and released in
// the reverse one, so the game goes before the state and resources it uses.
class BareGame {
public:
    BareGame() = default;
    BareGame(const BareGame&) = delete;
    BareGame& operator=(const BareGame&) = delete;

    // Makes the Lua state and the game object, with blockTable visible to Lua.
    // Sprite sheets the game should find go into `resources` before this.
    GameLua& start(const GameLuaSetup& setup = GameLuaSetup()) {
        state = new lua::LuaState();
        game = new GameLua(&app, setup, &resources, state.ptr(), context.ptr());
        game->set("blockTable", game->blockTable);
        return *game;
    }

    // Runs a chunk on the game; an engine exception (a Lua error among them) is
    // an expected outcome of odd input and is swallowed.
    void run(const std::string& code) {
        if (code.empty()) return;
        io::ByteArrayInputStream in(code.data(), code.size());
        try {
            state->execute(&in, "=fuzz", game.ptr());
        } catch (const lang::Exception&) {
        }
    }

    // Runs a program of calls and assignments with literal values (see
    // DirectCalls) on the game as run would, without compiling it; an error
    // stops it, and is swallowed.
    void runDirect(const std::string& code) { direct.run(state->getLuaState(), *game, code); }

    // Calls the function under name in table; an engine exception is swallowed
    // as run does.
    void call(const lua::LuaTable& table, const std::string& name) {
        try {
            lua::LuaTable(table).call(name.c_str());
        } catch (const lang::Exception&) {
        }
    }

    gametest::NullOS os{"/nonexistent/"};
    gametest::BareGameApp app{&os};
    lang::Ptr<gametest::RecordingContext> context{new gametest::RecordingContext()};
    game::Resources resources{context.ptr()};
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<GameLua> game;
    DirectCalls direct;
};

// A game kept for the whole process, put back after each input (and once after
// it is prepared) to the state it had once prepared: the play state through
// GameLua::resetPlayState; on the Lua side the contents and metatables of the
// tables the targets' scripts and the natives can change (the globals, the
// game's table and the tables it held two levels down when prepared); the
// context's draw state and log; the process-wide random generator's state, as
// freshly seeded with its default seed. Calendar
// time stands still. An input thus runs on the same game, draws the same numbers
// and reads the same date whatever earlier inputs did, and a crash it finds
// reproduces from that input alone. Lua's garbage is collected in full as the
// input ends, so that an input frees what it allocated: libFuzzer takes an input
// that ends with more allocations than frees for a possible leak and runs the
// whole-heap leak check on it.
class ReusedGame {
public:
    // prepare runs once, on the started game, before the state is kept.
    template <class Prepare>
    explicit ReusedGame(Prepare prepare) {
        prepare(bare);
        bare.run("__fuzz = false");  // compileCalls' table: a kept field, not an added one
        bare.run(KEEP);
        lua_State* L = bare.state->getLuaState();
        lua_getglobal(L, "__keptFuzzState");
        // The real metatables (getmetatable gives a protected one's __metatable).
        for (int i = 1, n = static_cast<int>(lua_objlen(L, -1)); i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            lua_rawgeti(L, -1, 1);
            if (!lua_getmetatable(L, -1)) lua_pushnil(L);
            lua_rawseti(L, -3, 3);
            lua_pop(L, 2);
        }
        kept_ = luaL_ref(L, LUA_REGISTRYINDEX);
        deadBlocks_ = bare.game->deadBlocks;
        math::seedRandom(math::Random::DEFAULT_SEED);
        random_ = math::saveRandom();
        putBack();
    }
    ReusedGame(const ReusedGame&) = delete;
    ReusedGame& operator=(const ReusedGame&) = delete;

    // One input's turn on the game, which is in the kept state while the turn
    // lasts; its end puts the game back.
    class Input {
    public:
        explicit Input(ReusedGame& kept) : kept_(kept) {}
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;
        ~Input() { kept_.putBack(); }
        GameLua& game() const { return *kept_.bare.game; }

    private:
        ReusedGame& kept_;
    };

    // The turn of the input about to run: hold it for the whole input.
    [[nodiscard]] Input next() { return Input(*this); }

    // The input's calls, up to maxCalls made by call(in), compiled in one chunk
    // as the functions c0, c1, ... of the global __fuzz; count says how many.
    template <class Reader, class MakeCall>
    lua::LuaTable compileCalls(Reader& in, int maxCalls, MakeCall call, int& count) {
        std::string program = "__fuzz = {}\n";
        for (count = 0; count < maxCalls && !in.done(); ++count)
            program += "function __fuzz.c" + std::to_string(count) + "() " + call(in) + "\nend\n";
        bare.run(program);
        if (!bare.game->isTable("__fuzz")) std::abort();  // the programs are made to compile
        return bare.game->get<lua::LuaTable>("__fuzz");
    }

    // The input's calls, up to maxCalls made by call(in), each a program for
    // BareGame::runDirect.
    template <class Reader, class MakeCall>
    std::vector<std::string> readCalls(Reader& in, int maxCalls, MakeCall call) {
        std::vector<std::string> calls;
        while (static_cast<int>(calls.size()) < maxCalls && !in.done()) calls.push_back(call(in));
        return calls;
    }

    lang::clock::ManualWallClock wallClock;  // before bare: the game may read it from the start
    BareGame bare;

private:
    void putBack() {
        bare.game->resetPlayState();
        restoreTables();
        bare.game->deadBlocks = deadBlocks_;  // a level load points it elsewhere
        bare.context->draws->clear();
        bare.context->setDrawState(gr::Context::DrawState());
        collectGarbage(bare.state->getLuaState());
        math::restoreRandom(random_);  // the particles' draws
    }

    // All of Lua's garbage collected, as LUA_GCCOLLECT collects it. From the
    // collector's pause, where an input that allocated less than the heap
    // held leaves it, one whole cycle is enough: LUA_GCCOLLECT would first
    // sweep every object to end a cycle that has not begun. A cycle under way
    // may have marked some of the input's garbage already, so it is left to
    // LUA_GCCOLLECT.
    static void collectGarbage(lua_State* L) {
        if (G(L)->gcstate != GCSpause) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            return;
        }
        const int stepMultiplier = lua_gc(L, LUA_GCSETSTEPMUL, 0);  // 0: a step runs to the cycle's end
        if (!lua_gc(L, LUA_GCSTEP, 0)) std::abort();
        lua_gc(L, LUA_GCSETSTEPMUL, stepMultiplier);
    }

    // The entries of the table at index, counted in its slots: the cost of a
    // walk over its memory, far less than lua_next's walk.
    static int entries(lua_State* L, int index) {
        const Table* t = static_cast<const Table*>(lua_topointer(L, index));
        int count = 0;
        for (int i = 0; i < t->sizearray; ++i) count += !ttisnil(&t->array[i]);
        for (int i = 0, n = sizenode(t); i < n; ++i) count += !ttisnil(gval(gnode(t, i)));
        return count;
    }

    // Each kept table gets its kept contents and metatable (set only where it
    // differs). Its kept entries are put back where they differ; when the table
    // then holds more entries than it kept, the keys added since are cleared.
    void restoreTables() {
        lua_State* L = bare.state->getLuaState();
        const int base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, kept_);
        const int list = base + 1;
        for (int i = 1, n = static_cast<int>(lua_objlen(L, list)); i <= n; ++i) {
            lua_rawgeti(L, list, i);
            const int entry = list + 1, table = list + 2, pairs = list + 3;
            lua_rawgeti(L, entry, 1);
            lua_rawgeti(L, entry, 2);
            const int kept = static_cast<int>(lua_objlen(L, pairs)) / 2;
            // Compared in place (the table's own lookup, nothing pushed); only
            // an entry that differs is put back through the API, which keeps
            // the collector's barrier.
            Table* t = static_cast<Table*>(const_cast<void*>(lua_topointer(L, table)));
            Table* p = static_cast<Table*>(const_cast<void*>(lua_topointer(L, pairs)));
            for (int k = 1; k <= kept; ++k) {
                if (luaO_rawequalObj(luaH_get(t, luaH_getnum(p, 2 * k - 1)), luaH_getnum(p, 2 * k))) continue;
                lua_rawgeti(L, pairs, 2 * k - 1);
                lua_rawgeti(L, pairs, 2 * k);
                lua_rawset(L, table);
            }
            if (entries(L, table) != kept) {
                lua_rawgeti(L, entry, 4);
                const int contents = pairs + 1;
                lua_pushnil(L);
                while (lua_next(L, table)) {
                    lua_pop(L, 1);
                    lua_pushvalue(L, -1);
                    lua_rawget(L, contents);
                    const bool added = lua_isnil(L, -1);
                    lua_pop(L, 1);
                    if (added) {  // clearing a field is allowed while traversing
                        lua_pushvalue(L, -1);
                        lua_pushnil(L);
                        lua_rawset(L, table);
                    }
                }
            }
            lua_rawgeti(L, entry, 3);
            const Table* metatable = lua_istable(L, -1) ? static_cast<const Table*>(lua_topointer(L, -1)) : nullptr;
            if (t->metatable != metatable) lua_setmetatable(L, table);
            lua_settop(L, list);
        }
        lua_settop(L, base);
    }

    // Runs with the game's table as its environment: lists {table, pairs,
    // metatable, contents} of the globals, the game's table and the tables it
    // holds two levels down (objects.world, blockTable.blocks); pairs holds the
    // keys and values one after the other, contents maps the keys to the values.
    // The metatables are filled in afterwards.
    static constexpr const char* KEEP =
        "local list, seen = {}, {}\n"
        "_G.__keptFuzzState = list\n"
        "local function keep(t, depth)\n"
        "  if _G.type(t) ~= 'table' or seen[t] then return end\n"
        "  seen[t] = true\n"
        "  local pairs, contents = {}, {}\n"
        "  for k, v in _G.next, t do pairs[#pairs + 1] = k pairs[#pairs + 1] = v contents[k] = v end\n"
        "  list[#list + 1] = {t, pairs, false, contents}\n"
        "  if depth > 0 then for _, v in _G.next, contents do keep(v, depth - 1) end end\n"
        "end\n"
        "keep(_G, 0)\n"
        "keep(_G.getfenv(1), 2)\n";

    int kept_ = LUA_NOREF;
    lua::LuaTable deadBlocks_;
    math::Random random_;  // the generator as an input finds it
};

}  // namespace gamefuzz

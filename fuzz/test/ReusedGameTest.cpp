// The game the fuzz targets keep across inputs: every input starts from the kept
// state whatever the inputs before it changed, and frees what it allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <sstream>
#include <string>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <math/Random.h>

#include "../bare_game_fuzz_common.h"

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || __has_feature(address_sanitizer) || \
    __has_feature(thread_sanitizer)
// The sanitizer runtimes' allocation hooks (sanitizer/allocator_interface.h,
// which not every compiler installs).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#define PLUMORA_MALLOC_HOOKS 1
#endif

namespace {

// The game's files (settings, keychain) go to a folder of the test's own.
struct ReusedGame : ::testing::Test {
    ReusedGame() { io::setAppDataPath(appData.path + "/"); }
    iotest::TempDir appData;
};

void prepare(gamefuzz::BareGame& bare) {
    bare.start();
    bare.run("kept = {x = 1} objects.world = {}");
}

// What an input can see of the game, as one text.
std::string seen(gamefuzz::ReusedGame& kept) {
    kept.bare.run(
        "probe = 'x ' .. _G.tostring(kept.x) .. ' y ' .. _G.tostring(kept.y) .. ' k5 ' .. _G.tostring(kept.k5)\n"
        "  .. ' fresh ' .. _G.tostring(fresh) .. ' global ' .. _G.tostring(_G.freshGlobal)\n"
        "  .. ' box ' .. _G.type(createBox) .. ' mt ' .. _G.tostring(_G.getmetatable(kept))\n"
        "  .. ' world ' .. _G.tostring(_G.next(objects.world))");
    GameLua& game = *kept.bare.game;
    std::ostringstream out;
    out.precision(17);
    out << game.get<std::string>("probe") << " objects " << game.objectsByName.size() << " bodies "
        << game.world->GetBodyCount() << " draws";
    for (int k = 0; k < 3; ++k) out << ' ' << math::randomDouble();
    out << " date " << lang::clock::wallSeconds();
    return out.str();
}

TEST_F(ReusedGame, EveryInputStartsFromTheKeptState) {
    gamefuzz::ReusedGame kept(prepare);
    std::string fresh;
    {
        const gamefuzz::ReusedGame::Input input = kept.next();
        fresh = seen(kept);
    }
    // reseeds: the input also seeds the process's generator elsewhere.
    struct Case {
        const char* name;
        const char* script;
        bool reseeds;
    };
    const Case cases[] = {
        {"changes a kept field and reseeds", "kept.x = 2", true},
        {"adds fields and globals", "kept.y = {} fresh = 1 _G.freshGlobal = 1", false},
        {"removes a field and a native", "kept.x = nil createBox = nil", false},
        {"sets a metatable", "_G.setmetatable(kept, {__index = function() return 5 end})", false},
        {"adds enough keys to grow the table", "for i = 1, 100 do kept['k' .. i] = i end", false},
        {"builds a world", "createBox('a', '', 10, 10, 20, 20, 1, 0.5, 0.1, false, true, 2)", false},
    };
    for (const Case& c : cases) {
        {
            const gamefuzz::ReusedGame::Input input = kept.next();
            kept.bare.run(c.script);
            // The particles draw as they emit: more than once round the
            // generator's lag table, or with a generator seeded elsewhere.
            if (c.reseeds) math::seedRandom(7);
            for (int k = 0; k < 5000; ++k) math::randomDouble();
        }
        const gamefuzz::ReusedGame::Input input = kept.next();
        EXPECT_EQ(seen(kept), fresh) << c.name;
    }
    // The draws an input sees are the first of the default seed's sequence.
    std::ostringstream first;
    first.precision(17);
    math::Random generator(math::Random::DEFAULT_SEED);
    for (int k = 0; k < 3; ++k) first << ' ' << generator.nextDouble();
    EXPECT_NE(fresh.find(" draws" + first.str() + " date "), std::string::npos) << fresh;
}

// A program run without compiling it does what the same text does compiled as a
// chunk of the game: the values it builds (numbers rounded and folded alike, a
// table's fields walked in the same order), the calls it makes with their
// arguments, where an error stops it.
TEST_F(ReusedGame, DirectCallsDoWhatTheCompiledProgramDoes) {
    gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        bare.start();
        bare.run(
            "function describe(v)\n"
            "  if _G.type(v) ~= 'table' then return _G.type(v) .. ':' .. _G.tostring(v) end\n"
            "  local out = {}\n"
            "  for k, x in _G.next, v do out[#out + 1] = _G.tostring(k) .. '=' .. describe(x) end\n"
            "  return '{' .. _G.table.concat(out, ',') .. '}'\n"
            "end\n"
            "log = {}\n"
            "function record(...) log[#log + 1] = {n = _G.select('#', ...), ...} end\n"
            "function fail() _G.error('stop') end\n"
            "holder = {inner = {call = record}}");
    });
    std::string wide = "t = {";
    for (int i = 0; i < 30; ++i) wide += "k" + std::to_string(i) + " = " + std::to_string(i) + ", ";
    for (int i = 0; i < 21; ++i) wide += "'v" + std::to_string(i) + "', ";
    wide += "}";
    const std::string programs[] = {
        "t = {x = 1, y = 0/0, z = -1/0, w = 1e-7, v = 1e38, u = -0.02, s = 'a', e = '', n = nil, b = true, f = false}",
        "t = {{x = 1, y = 2}, {x = 3, y = 4},}",
        "t = {a = {b = {c = 3.3}}, l = {'layer', 'dot', 3.3, true, nil, {}}}",
        wide,
        "record(1, nil, 'x', {k = 2}) record() record(nil)",
        "record(0, -160, 95, 007, 65535, 123456, -999999, 1234567, 16777217, 1e2)",
        "record(1) fail() record(2)",
        "record(1) undefinedFunction() record(2)",
        "holder.inner.value = 1e30 holder.inner.call(-7, false)",
        "createBox('a', '', 10, 10, 20, 20, 1, 0.5, 0.1, false, true, 2) record(1)",
    };
    const std::string probe =
        "probe = describe(t) .. ' log ' .. describe(log) .. ' holder ' .. describe(holder.inner.value)\n"
        "  .. ' world ' .. _G.tostring(_G.next(objects.world))";
    for (const std::string& program : programs) {
        std::string compiled;
        {
            const gamefuzz::ReusedGame::Input input = kept.next();
            kept.bare.run("objects.world = {}");
            kept.bare.run(program);
            kept.bare.run(probe);
            compiled = input.game().get<std::string>("probe");
        }
        const gamefuzz::ReusedGame::Input input = kept.next();
        kept.bare.run("objects.world = {}");
        kept.bare.runDirect(program);
        kept.bare.run(probe);
        EXPECT_EQ(input.game().get<std::string>("probe"), compiled) << program;
    }
}

#ifdef PLUMORA_MALLOC_HOOKS
std::atomic<bool> counting{false};
std::atomic<size_t> mallocs{0}, frees{0};

void onMalloc(const volatile void*, size_t) {
    if (counting) ++mallocs;
}
void onFree(const volatile void*) {
    if (counting) ++frees;
}
#endif

// libFuzzer takes an input that ends with more allocations than frees for a
// possible leak and runs its whole-heap leak check on it.
TEST_F(ReusedGame, AnInputFreesWhatItAllocates) {
#ifndef PLUMORA_MALLOC_HOOKS
    GTEST_SKIP() << "needs the sanitizers' allocation hooks";
#else
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    ASSERT_TRUE(installed);
    gamefuzz::ReusedGame kept(prepare);
    // The first inputs may grow buffers the game keeps; the later ones may not.
    for (int round = 0; round < 4; ++round) {
        mallocs = frees = 0;
        counting = true;
        {
            const gamefuzz::ReusedGame::Input input = kept.next();
            kept.bare.run(
                "local garbage = {} for i = 1, 200 do garbage[i] = {i, 'text ' .. i} end\n"
                "createBox('a', '', 10, 10, 20, 20, 1, 0.5, 0.1, false, true, 2)\n"
                "createBox('b', '', 10, 40, 20, 20, 1, 0.5, 0.1, false, true, 2)");
            // The calls a target runs without compiling them, one stopped by an error.
            kept.bare.runDirect("createBox('c', '', 40, 10, 20, 20, 1, 0.5, 0.1, false, true, 2) t = {x = 0/0, l = {{y = 1}}}");
            kept.bare.runDirect("createBox(nil, '', 1, 1, 1, 1, 1, 0.5, 0.1, false, true, 2) createBox('d')");
            for (int step = 0; step < 10; ++step) input.game().stepWorld(1.0f / 30);
        }
        counting = false;
        if (round > 0) {
            EXPECT_LE(mallocs.load(), frees.load()) << "round " << round;
        }
    }
#endif
}

}  // namespace

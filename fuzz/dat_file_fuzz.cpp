// Fuzz target: the input is a data file in the game's bundle, read by the native
// loadDATFileToTable into a field of a game object whose "blockmetadata" holds
// the sprite names the seeds use (one entry with odd values). The result, when
// there is one, is walked. No sanitizer report, no hang; failures are silent.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <GameLua/GameLua.h>
#include <io/AppFolders.h>

#include "bare_game_fuzz_common.h"
#include "temporary_root.h"

namespace {

// The reading, compiled once as the game's function __fuzzRead.
const char SCRIPT[] =
    "function __fuzzRead()\n"
    "blockmetadata = {box = {width = 10, height = 20, pivotX = 5, pivotY = 5},\n"
    "  a = {width = 4, height = 4, pivotX = 2, pivotY = 2}, wing = {width = 30, height = 2, pivotX = -8, pivotY = 1},\n"
    "  body = {width = 1e30, height = -7, pivotX = 0/0, pivotY = '3'}, head = {}}\n"
    "sizes = 'unchanged'\n"
    "loadDATFileToTable('f.dat', 'sizes')\n"
    "if _G.type(sizes) == 'table' then\n"
    "  local sum = 0\n"
    "  for k, v in _G.pairs(sizes) do sum = sum + v.width + v.height + v.pivotX + v.pivotY end\n"
    "end\n"
    "end\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = fuzzroot::makeBundleAndAppData("dat-file-fuzz", {"data"});
    if (root.empty()) return 0;
    static gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        bare.os.basePath = root;
        bare.start();
        bare.run(SCRIPT);
        // The fields the reading sets, kept so that putting them back changes
        // values instead of removing added keys.
        bare.run("blockmetadata = false sizes = false");
    });
    std::ofstream(root + "data/f.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const gamefuzz::ReusedGame::Input input = kept.next();
    kept.bare.call(input.game(), "__fuzzRead");
    return 0;
}

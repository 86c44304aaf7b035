// Fuzz target: the input is a variant configuration as the game gets it (the
// shipped file of the bundle, read the same way as a downloaded one): packed
// into the bundle's encrypted archive, read by the real "VariantConfig" object,
// whose JSON becomes a Lua table through the JSON importer; Lua then walks the
// settings and reads fields through the object. Only the engine's exceptions may
// come out: no sanitizer report, no hang, no Lua stack left unbalanced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <BundleWriter.h>
#include <GameLua/detail/Keys.h>
#include <GameLua/services/CloudVariantConfig.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <lua/LuaState.h>

#include "temporary_root.h"

namespace {

const char WALK[] =
    "local function walk(t, depth)\n"
    "  local n = 0\n"
    "  for k, v in pairs(t) do\n"
    "    n = n + 1\n"
    "    if type(v) == 'table' and depth < 200 then n = n + walk(v, depth + 1) end\n"
    "  end\n"
    "  return n\n"
    "end\n"
    "local settings = getmetatable(VariantConfig).__index\n"
    "if type(settings) == 'table' then walk(settings, 0) end\n"
    "local speed, theme = VariantConfig.speed, VariantConfig['theme']\n"
    "VariantConfig.speed = 1\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = [] {
        const std::string root =
            fuzzroot::makeBundleAndAppData("variant-config-fuzz", {"data", "data/variant"});
        return root.empty() ? root : root + "data/variant/variantconfig.json";
    }();
    if (file.empty()) return 0;
    static const std::vector<uint8_t> key = [] {
        std::vector<uint8_t> k;
        gamelua::detail::writeBundleKey(k);
        return k;
    }();
    const std::vector<uint8_t> packed = bundlepack::packBundle(
        {{"variantconfig.json", std::string(reinterpret_cast<const char*>(data), size)}}, key);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));

    // One state for the process: an input leaves nothing in it but the global
    // VariantConfig, which the next object replaces and which is cleared here.
    static lang::Ptr<lua::LuaState> state(new lua::LuaState());
    const int top = lua_gettop(state->getLuaState());
    try {
        // Held as the game holds it, through its VariantConfig side.
        lang::Ptr<VariantConfig> config(
            new services::CloudVariantConfig(state.ptr(), "variant", "variantconfig.json", key, key));
        io::ByteArrayInputStream walk(WALK, sizeof WALK - 1);
        state->execute(&walk, "=fuzz", nullptr);
    } catch (const lang::Throwable&) {
    }
    if (lua_gettop(state->getLuaState()) != top) std::abort();
    state->getGlobals()->set("VariantConfig", nullptr);
    return 0;
}

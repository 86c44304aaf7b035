// Fuzz target: the game's save files through the loader the game object uses.
// The input is stored as a save file twice: as it is (mostly failing to
// decrypt) and encrypted with the save-file key, so that its bytes run as a Lua
// chunk under the loader's limits. Whatever happens, the loader returns a table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/detail/Keys.h>
#include <GameLua/detail/SaveFiles.h>
#include <io/AppFolders.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

struct Setup {
    Setup() {
        char pattern[] = "/tmp/save-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) std::abort();
        folder = dir;
        io::setAppDataPath(folder + "/");
        gamelua::detail::writeSaveFileKey(key);
    }
    ~Setup() {
        std::remove((folder + "/save.lua").c_str());
        std::remove(folder.c_str());
    }
    std::string folder;
    std::vector<uint8_t> key;
};

void load(Setup& setup, const std::vector<uint8_t>& file) {
    FILE* f = std::fopen((setup.folder + "/save.lua").c_str(), "wb");
    if (!f) std::abort();
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    lua::LuaState state;
    std::string failure;
    lua::LuaTable table = gamelua::detail::loadSaveFile(&state, "save.lua", setup.key, failure);
    (void)table.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    const std::vector<uint8_t> bytes(data, data + size);
    load(setup, bytes);
    std::vector<uint8_t> encrypted;
    if (aes256CbcEncrypt(setup.key, bytes, encrypted)) load(setup, encrypted);
    return 0;
}

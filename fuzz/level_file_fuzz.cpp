// Fuzz target: a level file as the level loader reads it. The input is the
// plain bundle archive (zip, 7z or LZMA holding the level's Lua text); it is
// encrypted with a fixed bundle key, stored as level1.lua, opened with
// openEncryptedBundleFile and its entry run into an empty table under the
// chunk limits, then checked for its filename. Only engine exceptions may come
// out, and a file that passes names itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/detail/LevelFile.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

const std::vector<uint8_t> KEY = {'D', 'E', 'M', 'O', '-', 'K', 'E', 'Y', '-', 'n', 'o', 't', '-', 'f', 'o', 'r',
                                  '-', 'r', 'e', 'l', 'e', 'a', 's', 'e', '-', 'b', 'u', 'i', 'l', 'd', 's', '.'};

struct Folder {
    Folder() {
        char pattern[] = "/tmp/level-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) std::abort();
        path = dir;
    }
    ~Folder() {
        std::remove((path + "/level1.lua").c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    std::vector<uint8_t> cipher;
    if (!aes256CbcEncrypt(KEY, std::vector<uint8_t>(data, data + size), cipher)) std::abort();
    const std::string file = folder.path + "/level1.lua";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (!cipher.empty() && std::fwrite(cipher.data(), 1, cipher.size(), f) != cipher.size()) std::abort();
    std::fclose(f);

    lang::Ptr<lua::LuaState> state(new lua::LuaState());
    try {
        lang::Ptr<io::InputStream> stream(openEncryptedBundleFile(file, KEY));
        const lua::LuaTable level = gamelua::detail::readLevelFile(state.ptr(), stream.ptr(), "level1.lua",
                                                                   gamelua::detail::ChunkSource::APP_DATA);
        if (level.get<std::string>("filename") != "level1.lua") std::abort();
    } catch (const lang::Exception&) {
    }
    return 0;
}

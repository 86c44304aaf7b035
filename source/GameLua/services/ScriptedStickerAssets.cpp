/*
 * Serves assets from a folder in the user's data and lets tests place files there.
 */
#include <GameLua/services/ScriptedStickerAssets.h>

#include <sys/stat.h>

#include <fstream>

#include <io/AppFolders.h>

namespace services {

namespace {
const char* const FOLDER = "assets_service/";
}

std::string ScriptedStickerAssets::getAssetPath(const std::string& name) {
    ++pathQueries;
    const std::string path = FOLDER + name;
    std::ifstream in(io::getAppDataPath() + path, std::ios::binary);
    // Opening the file tests that it exists; the returned path is relative to the data folder, and
    // empty when it is missing.
    return in ? path : std::string();
}

void ScriptedStickerAssets::writeAsset(const std::string& name, const std::string& bytes) {
    mkdir((io::getAppDataPath() + FOLDER).c_str(), 0777);
    std::ofstream out(io::getAppDataPath() + FOLDER + name, std::ios::binary);
    out << bytes;
}

}  // namespace services

#include <assets/AssetFiles.h>

#include <io/AppDataFileSystem.h>
#include <io/BackupExclusion.h>
#include <lang/Strings.h>

namespace qvs {
namespace assets {

std::string assetFilePath(const std::string& name) { return "assets_service/" + name; }
std::string partialFileName(const std::string& s) { return s + ".part"; }
std::string tempFileName(const std::string& s) { return s + ".tmp"; }

bool isValidAssetName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
    // A name becomes a registry key too: the registry file holds only UTF-8.
    if (lang::findInvalidUTF8(name) != std::string::npos) return false;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // ":" ends a drive in the path code, which then rewrites the path's start.
        if (c == '\\' || c == ':' || u < 0x20 || u == 0x7f) return false;
    }
    // Every "/"-separated part names a file or folder: none empty ("a//b", "a/")
    // and none "." (which would name the folder above the asset's file).
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == ".") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool setExcludedFromBackup(const std::string& path) {
    try {
        io::setExcludeFromBackupFlag_iOS(io::AppDataFileSystem::abspath(path), true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace assets
}  // namespace qvs

/*
 * Works out the data, cache and bundle folders from the environment, with the password database as
 * the last source for a home folder, and hands them to the setters. Both XDG lookups and the
 * creation of the data folder come before the first setter, so if one of them throws, no path has
 * been changed.
 */
#include <io/DefaultFolders.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include <io/AppFolders.h>
#include <io/BasicFileSystem.h>
#include <io/IOException.h>

namespace io {

namespace {

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    // A user without an entry gives result 0 with found null, so both are tested. pw_dir may point
    // into buffer, so it is returned as a string copy.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    throw IOException("No home folder for the application folders");
}

// $variable when it holds an absolute path, else ~/fallback.
std::string xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return withSlash(value);
    return withSlash(homeFolder()) + fallback;
}

}  // namespace

void initDefaultFolders(const std::string& bundlePath, const std::string& appName) {
    std::string data = xdgFolder("XDG_DATA_HOME", ".local/share/") + appName + "/";
    std::string cache = xdgFolder("XDG_CACHE_HOME", ".cache/") + appName + "/";
    BasicFileSystem::createDirectory(data, true);
    setAppDataPath(data);
    setCachePath(cache);
    setBundlePath(bundlePath.empty() ? "./" : withSlash(bundlePath));
}

}  // namespace io

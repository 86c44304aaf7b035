// A fuzz target's files: a new folder, made once per process, that is both the
// bundle and the app-data folder; in memory (/dev/shm) where the system has it,
// since targets rewrite a file there for every input and a disk file system
// truncates and flushes on each rewrite; else under /tmp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <io/AppFolders.h>

namespace fuzzroot {

// Makes a folder named `name` plus a unique suffix with the sub-folders given
// (parents first), points the bundle and app-data paths at it and returns it
// with a trailing '/'; "" when none could be made.
inline std::string makeBundleAndAppData(const std::string& name, std::initializer_list<const char*> folders) {
    const char* base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm/" : "/tmp/";
    std::string pattern = base + name + "-XXXXXX";
    const char* dir = mkdtemp(&pattern[0]);
    if (!dir) return std::string();
    const std::string root = std::string(dir) + "/";
    // Gone with the process: a folder under /dev/shm would hold memory until
    // the machine restarts.
    static std::vector<std::string>* made = new std::vector<std::string>();
    if (made->empty())
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& folder : *made) std::filesystem::remove_all(folder, ignored);
        });
    made->push_back(dir);
    for (const char* folder : folders) mkdir((root + folder).c_str(), 0777);
    io::setBundlePath(root);
    io::setAppDataPath(root);
    return root;
}

}  // namespace fuzzroot

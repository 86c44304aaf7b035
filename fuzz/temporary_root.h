// A fuzz target's files: a new folder under /tmp, made once per process, that is
// both the bundle and the app-data folder.
#pragma once

#include <initializer_list>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include <io/AppFolders.h>

namespace fuzzroot {

// Makes a folder from `pattern` (a path ending in XXXXXX) with the sub-folders
// given (parents first), points the bundle and app-data paths at it and returns
// it with a trailing '/'; "" when none could be made.
inline std::string makeBundleAndAppData(std::string pattern, std::initializer_list<const char*> folders) {
    const char* dir = mkdtemp(&pattern[0]);
    if (!dir) return std::string();
    const std::string root = std::string(dir) + "/";
    for (const char* folder : folders) mkdir((root + folder).c_str(), 0777);
    io::setBundlePath(root);
    io::setAppDataPath(root);
    return root;
}

}  // namespace fuzzroot

// The read-only file system rooted at the application bundle (levels, scripts,
// images, sounds): opening, existence and type tests, enumeration.
#pragma once

#include <string>
#include <vector>

#include <io/DirEntry.h>
#include <io/InputStream.h>

namespace io {

class BundleFileSystem {
public:
    // As io::AppDataFileSystem::abspath, under the bundle folder.
    static std::string abspath(const std::string& path);

    static lang::Ptr<InputStream> openInputStream(const std::string& path);
    static bool exists(const std::string& path);
    static bool isFile(const std::string& path);
    static bool isDirectory(const std::string& path);
    static std::vector<DirEntry> enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                           bool recursive);
};

}  // namespace io

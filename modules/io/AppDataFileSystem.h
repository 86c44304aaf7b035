// The file system rooted at the application-data folder (saved games, the
// registry, downloaded content). Relative paths are resolved against the folder;
// none may climb out of it. It offers no sizes and times.
#pragma once

#include <string>
#include <vector>

#include <io/DirEntry.h>
#include <io/InputStream.h>
#include <io/MemoryMappedFile.h>
#include <io/OutputStream.h>

namespace io {

class AppDataFileSystem {
public:
    // path itself when it already lies under the folder, else the folder joined
    // with path (one leading "/" dropped). Throws io::IOException when no folder is
    // set or the result would lie outside it.
    static std::string abspath(const std::string& path);

    static lang::Ptr<InputStream> openInputStream(const std::string& path);
    // An io::AppDataOutputStream: the target is replaced when the stream is done.
    static lang::Ptr<OutputStream> createOutputStream(const std::string& path, bool createParents);
    static lang::Ptr<MemoryMappedFile> openMemoryMappedFile(const std::string& path);
    static bool exists(const std::string& path);
    static void touch(const std::string& path);
    static void copy(const std::string& from, const std::string& to, bool createParents);
    static void move(const std::string& from, const std::string& to, bool flag);
    static void rename(const std::string& from, const std::string& to);
    static void remove(const std::string& path);
    static bool isFile(const std::string& path);
    static bool isDirectory(const std::string& path);
    static void createDirectory(const std::string& path, bool recursive);
    static std::vector<DirEntry> enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                           bool recursive);
};

}  // namespace io

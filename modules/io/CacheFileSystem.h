// The file system rooted at the cache folder: content the system may discard,
// kept out of backups. The folder is created when something is first written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/DirEntry.h>
#include <io/InputStream.h>
#include <io/MemoryMappedFile.h>
#include <io/OutputStream.h>

namespace io {

class CacheFileSystem {
public:
    // As io::AppDataFileSystem::abspath, under io::getCachePath().
    static std::string abspath(const std::string& path);

    static lang::Ptr<InputStream> openInputStream(const std::string& path);
    // Creates the cache folder when missing, creates or truncates the file and
    // marks it as excluded from backups.
    static lang::Ptr<OutputStream> createOutputStream(const std::string& path, bool createParents);
    static lang::Ptr<MemoryMappedFile> openMemoryMappedFile(const std::string& path);
    static bool exists(const std::string& path);
    static int64_t getSize(const std::string& path);
    static int64_t getCreationTime(const std::string& path);
    static int64_t getLastAccessTime(const std::string& path);
    static int64_t getLastModifiedTime(const std::string& path);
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

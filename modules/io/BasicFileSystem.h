// The file system over plain POSIX paths: static operations, paths used as given
// (no normalisation) except by enumerate. Every failure is an io::IOException
// naming the path, the errno value and the system's text for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/DirEntry.h>
#include <io/InputStream.h>
#include <io/MemoryMappedFile.h>
#include <io/OutputStream.h>

namespace io {

class BasicFileSystem {
public:
    static lang::Ptr<InputStream> openInputStream(const std::string& path);
    // createParents: makes the parent folder first when it is missing.
    static lang::Ptr<OutputStream> createOutputStream(const std::string& path, bool createParents);
    static lang::Ptr<MemoryMappedFile> openMemoryMappedFile(const std::string& path);

    static bool exists(const std::string& path);
    // st_mode, or 0 for a missing path.
    static uint16_t getFileMode(const std::string& path);
    static bool isFile(const std::string& path);
    static bool isDirectory(const std::string& path);

    // Bytes; times in seconds since 1970. The platform keeps no creation time:
    // it is 0 for any existing path.
    static int64_t getSize(const std::string& path);
    static int64_t getCreationTime(const std::string& path);
    static int64_t getLastAccessTime(const std::string& path);
    static int64_t getLastModifiedTime(const std::string& path);

    // Sets the times to now; creates a missing file empty.
    static void touch(const std::string& path);
    // A file, or a folder's files recursively (empty folders are not created).
    static void copy(const std::string& from, const std::string& to, bool createParents);
    // rename; an existing folder at to is replaced, but only once the rename has
    // succeeded. flag is not used.
    static void move(const std::string& from, const std::string& to, bool flag);
    static void rename(const std::string& from, const std::string& to);
    // A file, or a folder tree bottom-up (symbolic links removed, not followed).
    static void remove(const std::string& path);
    // An existing path of any type counts as created.
    static void createDirectory(const std::string& path, bool recursive);

    // Entries below dir whose type bit is in typeMask, matched against pattern
    // component by component ("img/*.png"); recursive applies the pattern below
    // every folder. Breadth-first; a folder that cannot be opened is skipped.
    static std::vector<DirEntry> enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                           bool recursive);
};

}  // namespace io

// A file system as an object, so that the virtual file system can pick one by
// scheme at run time. Instances are process-wide (io::FileSystemAdapter) and live
// until the process ends. Operations a file system does not offer throw
// lang::Exception "<operation> not supported".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/DirEntry.h>
#include <io/InputStream.h>
#include <io/MemoryMappedFile.h>
#include <io/OutputStream.h>

namespace io {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual lang::Ptr<InputStream> openInputStream(const std::string& path) = 0;
    virtual lang::Ptr<OutputStream> createOutputStream(const std::string& path, bool createParents) = 0;
    virtual lang::Ptr<MemoryMappedFile> openMemoryMappedFile(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Bytes; times in seconds since 1970.
    virtual int64_t getSize(const std::string& path) = 0;
    virtual int64_t getCreationTime(const std::string& path) = 0;
    virtual int64_t getLastAccessTime(const std::string& path) = 0;
    virtual int64_t getLastModifiedTime(const std::string& path) = 0;
    virtual void touch(const std::string& path) = 0;
    virtual void copy(const std::string& from, const std::string& to, bool createParents) = 0;
    virtual void move(const std::string& from, const std::string& to, bool flag) = 0;
    virtual void rename(const std::string& from, const std::string& to) = 0;
    virtual void remove(const std::string& path) = 0;
    virtual bool isFile(const std::string& path) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    virtual void createDirectory(const std::string& path, bool recursive) = 0;
    // typeMask: bits of io::DirEntry::Type (1 files, 2 folders).
    virtual std::vector<DirEntry> enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                            bool recursive) = 0;
};

}  // namespace io

// Input stream over a file of the platform's buffered C library.
#pragma once

#include <cstdio>
#include <string>

#include <io/InputStream.h>

namespace io {

class FileInputStream : public InputStream {
public:
    // Normalises path with io::PathName and opens it for reading. A path ending in
    // "/", a folder or a failed open throws io::IOException.
    explicit FileInputStream(const std::string& path);
    ~FileInputStream() override;

    // Fewer than n bytes only at the end of the file; a read error throws.
    size_t read(void* buffer, size_t n) override;
    // Positions past the end are allowed and count as skipped.
    size_t skip(size_t n) override;
    bool seek(long offset, int whence) override;
    size_t tell() override;
    // 0 when the position lies at or past the end.
    size_t available() override;
    std::string name() override { return path_; }

private:
    std::string path_;
    FILE* file_ = nullptr;
};

}  // namespace io

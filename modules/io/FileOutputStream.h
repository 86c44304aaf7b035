// Output stream over a file of the platform's buffered C library; the file is
// closed (and its buffer written) when the stream is destroyed.
#pragma once

#include <cstdio>
#include <string>

#include <io/OutputStream.h>

namespace io {

class FileOutputStream : public OutputStream {
public:
    // Normalises path and creates or truncates the file.
    explicit FileOutputStream(const std::string& path);
    // append true: creates or appends; false: as the one-argument form.
    FileOutputStream(const std::string& path, bool append);
    ~FileOutputStream() override;

    // Returns the count written; a write error throws.
    size_t write(const void* data, size_t n) override;
    std::string name() override { return path_; }

private:
    std::string path_;
    FILE* file_ = nullptr;
};

}  // namespace io

// One kind of archive (zip, 7z, the single-file LZMA container) read from a stream;
// io::ZipFileInputStream picks the implementation by signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace io {

class InputStream;

// Entry numbers count file entries only (directories are left out), in archive order.
class ZipFile {
public:
    virtual ~ZipFile() = default;

    // 0 on success, else an error code of the implementation's library. The stream
    // is not owned and must stay open while entries are read.
    virtual int open(InputStream* in) = 0;
    // Appends the file entries' names; 0 on success.
    virtual int getEntryNames(std::vector<std::string>& names) = 0;
    // Replaces out with the entry's uncompressed bytes; 0 on success, else an error
    // code (out is then unspecified).
    virtual int readEntry(size_t index, std::vector<uint8_t>& out) = 0;
    // The same bytes; empty on failure.
    virtual std::vector<uint8_t> readEntry(size_t index) = 0;
};

}  // namespace io

// Zip archives read with minizip through callbacks over an io::InputStream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/ZipFile.h>
#include <io/detail/ArchiveSource.h>

namespace io {

class ZipFileInfoZip : public ZipFile {
public:
    ZipFileInfoZip();
    ~ZipFileInfoZip() override;

    // 1 when minizip cannot open the archive (no central directory, truncated).
    // An exception of the stream is caught inside minizip's callbacks and thrown
    // again here once minizip has returned.
    int open(InputStream* in) override;
    // Reads the central directory once; a minizip error code when it is damaged.
    int getEntryNames(std::vector<std::string>& names) override;
    // A minizip error code for an entry that cannot be located or opened, a data
    // error, a CRC mismatch (UNZ_CRCERROR) or fewer bytes than the directory
    // declares (UNZ_BADZIPFILE); the stream's own exceptions pass through.
    int readEntry(size_t index, std::vector<uint8_t>& out) override;
    std::vector<uint8_t> readEntry(size_t index) override;

private:
    struct Entry {
        std::string name;
        uint64_t uncompressedSize = 0;
        uint64_t compressedSize = 0;
        bool isDirectory = false;  // name not empty and ending in "/"
        // minizip's unz_file_pos, so that an entry is reached without a walk.
        unsigned long directoryOffset = 0;
        unsigned long fileNumber = 0;
    };

    void close();
    int readEntryBytes(const Entry& entry, std::vector<uint8_t>& out);

    detail::ArchiveSource source_;  // minizip's callbacks get its address
    void* handle_ = nullptr;  // minizip unzFile
    std::vector<Entry> entries_;
    bool listed_ = false;
};

}  // namespace io

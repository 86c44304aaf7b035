// An archive held in an input stream (7z, zip or the single-file LZMA container,
// recognised by signature) whose file entries are handed out as memory streams.
// Despite its name it is not a stream itself.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <lang/Object.h>

namespace io {

class InputStream;
class ZipEntryInputStream;
class ZipFile;

class ZipFileInputStream : public lang::Object {
public:
    // Recognises and opens the archive. The stream is not owned and must stay open
    // while entries are opened (zip and 7z entries are read from it on demand).
    // Throws io::IOException "Unrecognized compressed archive: {0}" for no known
    // signature and "Failed to open zip file (error:{0})" when the archive or its
    // directory cannot be read.
    explicit ZipFileInputStream(InputStream* in);
    ~ZipFileInputStream() override;

    // A new stream (owned by the caller) over the entry's bytes, decompressed anew
    // at each call. Throws io::IOException for an index not below names().size()
    // and for an entry that cannot be read whole (damage, CRC mismatch, short data).
    ZipEntryInputStream* openEntry(size_t index);

    // The file entries' names in archive order; openEntry accepts their indices.
    const std::vector<std::string>& names() const { return names_; }

private:
    std::unique_ptr<ZipFile> impl_;
    std::vector<std::string> names_;
};

}  // namespace io

// The uncompressed bytes of one archive entry, named after the entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/ByteArrayInputStream.h>

namespace io {

class ZipEntryInputStream : public ByteArrayInputStream {
public:
    // Takes the bytes without copying; position 0.
    ZipEntryInputStream(const std::string& entryName, std::vector<uint8_t>&& bytes);
    ~ZipEntryInputStream() override;

    std::string name() override { return entryName_; }

private:
    std::string entryName_;
};

}  // namespace io

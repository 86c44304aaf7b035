// 7z archives read with the LZMA SDK's 7z reader over an io::InputStream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <io/ZipFile.h>

namespace io {

class ZipFile7Zip : public ZipFile {
public:
    ZipFile7Zip();
    ~ZipFile7Zip() override;

    // The SDK's result of opening the archive database (SZ_OK is 0). An exception
    // of the stream reaches the SDK as SZ_ERROR_READ and is thrown again here.
    int open(InputStream* in) override;
    int getEntryNames(std::vector<std::string>& names) override;
    // The SDK's result; every extraction decodes the whole folder holding the file.
    // SZ_ERROR_PARAM for an index past the last file.
    int readEntry(size_t index, std::vector<uint8_t>& out) override;
    std::vector<uint8_t> readEntry(size_t index) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace io

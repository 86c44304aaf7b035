// The single-file LZMA container presented as an archive with one entry named after
// the stream it was opened from; the whole content is decoded at open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/ZipFile.h>

namespace io {
namespace detail {

class ZipFileLZMA : public ZipFile {
public:
    // Largest content kept in memory; a longer one fails the decoding with
    // "Writing to output stream failed".
    static constexpr size_t MAX_CONTENT = size_t(1) << 30;

    ZipFileLZMA();
    ~ZipFileLZMA() override;

    // Decodes everything (io::LZMA::decompress); its exceptions propagate.
    int open(InputStream* in) override;
    int getEntryNames(std::vector<std::string>& names) override;
    // A copy of the content whatever the index.
    int readEntry(size_t index, std::vector<uint8_t>& out) override;
    std::vector<uint8_t> readEntry(size_t index) override;

private:
    std::vector<uint8_t> content_;
    std::string name_;
};

}  // namespace detail
}  // namespace io

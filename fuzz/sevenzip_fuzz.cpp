// Fuzz target: 7z archives through io::ZipFile7Zip (the LZMA SDK's reader over our
// stream adapter), every entry extracted.
#include <io/ByteArrayInputStream.h>
#include <io/ZipFile7Zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream in(data, size);
    io::ZipFile7Zip archive;
    if (archive.open(&in) != 0) return 0;
    std::vector<std::string> names;
    archive.getEntryNames(names);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < names.size() && i < 64; ++i) archive.readEntry(i, out);
    return 0;
}

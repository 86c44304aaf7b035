// Fuzz target: zip archives through io::ZipFileInputStream (minizip over our stream
// callbacks), every entry opened.
#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream in(data, size);
    try {
        io::ZipFileInputStream zip(&in);
        for (size_t i = 0; i < zip.names().size() && i < 64; ++i) {
            try {
                lang::Ptr<io::ZipEntryInputStream> entry = zip.openEntry(i);
            } catch (const lang::Exception&) {
            }
        }
    } catch (const lang::Exception&) {
    }
    return 0;
}

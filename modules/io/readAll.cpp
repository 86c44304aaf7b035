// Whole-stream reads of readAllText.h and readAllBytes.h.
#include <io/readAllBytes.h>
#include <io/readAllText.h>

namespace io {

std::string readAllText(InputStream* in) {
    size_t n = in->available();
    if (n == 0) return std::string();
    // Sized up front because the stream writes straight into the string's storage; reserve() would
    // not do.
    std::string text(n, '\0');
    in->read(&text[0], n);
    return text;
}

std::vector<uint8_t> readAllBytes(InputStream* in) {
    size_t n = in->available();
    if (n == 0) return std::vector<uint8_t>();
    // Value-initialised, which supplies the zeros a short read leaves behind.
    std::vector<uint8_t> bytes(n);
    in->read(bytes.data(), n);
    return bytes;
}

}  // namespace io

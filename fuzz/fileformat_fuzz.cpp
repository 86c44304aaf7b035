// Fuzz target: io::detectFileFormat on any bytes, from a start position inside the
// stream and under a name chosen by byte 0 (its extension decides when no
// signature matches). The position must be restored and the answer repeatable.
// The seeds are two selector bytes and a signature, written with printf, e.g.
//   printf '\x01\x00\x89PNG\r\n\x1a\n' > png
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const NAMES[] = {"", "a.png", "b.TGA", "c.jpeg", "noext", "d.wav.webp", ".ogg", "e."};
    constexpr size_t NAME_COUNT = sizeof NAMES / sizeof NAMES[0];
    if (size < 2) return 0;
    io::ByteArrayInputStream in(data + 2, size - 2);
    in.setName(NAMES[data[0] % NAME_COUNT]);
    // A start past the end is allowed too: nothing is left to read there.
    const long start = data[1] % 32;
    if (!in.seek(start, 0)) std::abort();
    const io::FileFormat first = io::detectFileFormat(&in);
    if (in.tell() != static_cast<size_t>(start)) std::abort();
    if (first < io::FILEFORMAT_UNKNOWN || first >= io::FILEFORMAT_COUNT) std::abort();
    if (io::detectFileFormat(&in) != first) std::abort();
    return 0;
}

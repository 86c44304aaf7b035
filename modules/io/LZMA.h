// Decoder of the engine's single-file LZMA container: a 9-byte signature
// (89 "LZMA" 0D 0A 1A 0A) followed by a classic .lzma stream (5 property bytes, a
// 64-bit little-endian size, all bits set for "unknown, ends with the end marker").
#pragma once

#include <cstdint>
#include <string>

namespace io {

class InputStream;
class OutputStream;

class LZMA {
public:
    // Largest dictionary the decoder allocates. A dictionary larger than the known
    // uncompressed size is cut down to that size first (no distance can reach
    // further back), so only streams of unknown size or of more than this many
    // bytes can hit the bound; they fail as "LzmaDec_Allocate: SZ_ERROR_MEM(2)".
    static constexpr uint32_t MAX_DICTIONARY = 256u << 20;

    // Decodes the container read from in and writes the content to out in chunks
    // of at most 64 KiB. Throws io::IOException on every failure: "LZMA::decompress:
    // Invalid header", "<label>: <SDK error name>(<number>)", "Writing to output
    // stream failed", "Unknown error" (data ending early or without its end marker).
    static void decompress(InputStream* in, OutputStream* out);

    // The LZMA SDK's name of a result code (SZ_OK ... SZ_ERROR_THREAD), or
    // "(unrecognized error)".
    static const char* errorName(int result);
};

}  // namespace io

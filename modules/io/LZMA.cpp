// The single-file LZMA container, decoded with two fixed 64 KiB buffers.
#include <io/LZMA.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/Format.h>

extern "C" {
#include <LzmaDec.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

namespace io {

namespace {

const uint8_t SIGNATURE[9] = {0x89, 0x4C, 0x5A, 0x4D, 0x41, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t BUFFER_SIZE = 65536;
constexpr uint64_t UNKNOWN_SIZE = ~uint64_t(0);

// The first parameter is the SDK's context pointer, unused here. A zero size gives null instead of
// malloc's platform-dependent result.
void* allocate(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void release(void*, void* address) { std::free(address); }
ISzAlloc allocator = {allocate, release};

// The label becomes part of the format pattern, so it must not contain braces of its own.
[[noreturn]] void fail(SRes result, const char* label) {
    throw IOException(lang::Format(std::string(label) + ": {0}({1})", LZMA::errorName(result), result));
}

void check(SRes result, const char* label) {
    if (result != SZ_OK) fail(result, label);
}

// Reads up to n bytes, as many as the stream gives before it reports none.
size_t readFully(InputStream* in, uint8_t* buffer, size_t n) {
    size_t total = 0;
    while (total < n) {
        size_t got = in->read(buffer + total, n - total);
        // Zero means the end; without this break a short stream would loop forever.
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Ties the SDK state to a scope, so its memory is released on every way out of decompress,
// exceptions included. Construct clears the pointers first, which makes Free valid even when
// allocation failed.
struct Decoder {
    CLzmaDec state;
    Decoder() { LzmaDec_Construct(&state); }
    ~Decoder() { LzmaDec_Free(&state, &allocator); }
};

}  // namespace

const char* LZMA::errorName(int result) {
    static const char* const NAMES[] = {
        "SZ_OK",           "SZ_ERROR_DATA",         "SZ_ERROR_MEM",      "SZ_ERROR_CRC",  "SZ_ERROR_UNSUPPORTED",
        "SZ_ERROR_PARAM",  "SZ_ERROR_INPUT_EOF",    "SZ_ERROR_OUTPUT_EOF", "SZ_ERROR_READ", "SZ_ERROR_WRITE",
        "SZ_ERROR_PROGRESS", "SZ_ERROR_FAIL",       "SZ_ERROR_THREAD",
    };
    // The array position is the result code: 2 gives SZ_ERROR_MEM and 12 is the last entry, so -1
    // and 13 both get the fallback text.
    if (result < 0 || result >= static_cast<int>(sizeof NAMES / sizeof NAMES[0])) return "(unrecognized error)";
    return NAMES[result];
}

void LZMA::decompress(InputStream* in, OutputStream* out) {
    uint8_t header[9 + LZMA_PROPS_SIZE + 8];
    if (readFully(in, header, 9) < 9 || std::memcmp(header, SIGNATURE, 9) != 0 ||
        readFully(in, header + 9, LZMA_PROPS_SIZE + 8) < LZMA_PROPS_SIZE + 8) {
        throw IOException("LZMA::decompress: Invalid header");
    }
    uint8_t* props = header + 9;
    uint64_t remaining = 0;
    // Starts at the highest byte, so the bytes 10 27 followed by six zeros give 0x2710, or 10000.
    for (int i = 7; i >= 0; --i) remaining = (remaining << 8) | props[LZMA_PROPS_SIZE + i];
    const bool known = remaining != UNKNOWN_SIZE;

    // Only the top byte needs the cast: shifted by 24 as an int, a value of 128 or more would not
    // fit.
    uint32_t dictionary = props[1] | (props[2] << 8) | (props[3] << 16) | (uint32_t(props[4]) << 24);
    if (known && remaining < dictionary) dictionary = static_cast<uint32_t>(remaining);
    if (dictionary > MAX_DICTIONARY) fail(SZ_ERROR_MEM, "LzmaDec_Allocate");
    // The SDK takes the dictionary size from the property bytes, so the reduced value must be
    // written back in the same order: 1000 becomes E8 03 00 00.
    uint8_t allocProps[LZMA_PROPS_SIZE] = {props[0], uint8_t(dictionary), uint8_t(dictionary >> 8),
                                           uint8_t(dictionary >> 16), uint8_t(dictionary >> 24)};

    Decoder decoder;
    check(LzmaDec_Allocate(&decoder.state, allocProps, LZMA_PROPS_SIZE, &allocator), "LzmaDec_Allocate");
    LzmaDec_Init(&decoder.state);

    std::vector<uint8_t> input(BUFFER_SIZE);
    std::vector<uint8_t> output(BUFFER_SIZE);
    for (;;) {
        size_t inSize;
        try {
            inSize = in->read(input.data(), BUFFER_SIZE);
        } catch (const std::exception&) {
            fail(SZ_ERROR_READ, "Reading from input stream failed");
        }
        size_t inPos = 0;
        // The body runs even after an empty read, because the decoder may still hold output that
        // did not fit the previous buffer.
        do {
            SizeT outSize = BUFFER_SIZE;
            ELzmaFinishMode finish = LZMA_FINISH_ANY;
            // Caps the last chunk so that remaining cannot drop below zero: 100000 bytes come out
            // as 65536, then 34464 with the decoder told to finish there.
            if (known && remaining < BUFFER_SIZE) {
                outSize = static_cast<SizeT>(remaining);
                finish = LZMA_FINISH_END;
            }
            SizeT consumed = inSize - inPos;
            ELzmaStatus status;
            check(LzmaDec_DecodeToBuf(&decoder.state, output.data(), &outSize, input.data() + inPos, &consumed,
                                      finish, &status),
                  "LzmaDec_DecodeToBuf");
            if (outSize > 0) {
                size_t written = 0;
                try {
                    written = out->write(output.data(), outSize);
                } catch (const std::exception&) {
                    // A throwing write counts as nothing written, so it ends in the same exception
                    // as a short one.
                    written = 0;
                }
                if (written < outSize) throw IOException("Writing to output stream failed");
            }
            // With an unknown size this counts down from all ones and has no meaning; both tests
            // of remaining check known first.
            remaining -= outSize;
            inPos += consumed;
            if (known && remaining == 0) return;
            // A pass that neither consumes nor produces anything would repeat forever. It is the
            // normal end only for a stream of unknown size whose end marker was seen.
            if (consumed == 0 && outSize == 0) {
                if (!known && status == LZMA_STATUS_FINISHED_WITH_MARK) return;
                throw IOException("Unknown error");
            }
        } while (inPos < inSize);
    }
}

}  // namespace io

// Fuzz target: the single-file LZMA container decoder (the signature is put in
// front of the input so that every run reaches the decoder).
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/LZMA.h>
#include <io/OutputStream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Counts what is written and refuses more than 8 MiB, so that a stream expanding
// without end fails fast.
class CountingOutput : public io::OutputStream {
public:
    size_t write(const void*, size_t n) override {
        if (total + n > (8u << 20)) return 0;
        total += n;
        return n;
    }
    std::string name() override { return "fuzz"; }
    size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {0x89, 0x4C, 0x5A, 0x4D, 0x41, 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.insert(bytes.end(), data, data + size);
    io::ByteArrayInputStream in(bytes.data(), bytes.size());
    CountingOutput out;
    try {
        io::LZMA::decompress(&in, &out);
    } catch (const io::IOException&) {
    }
    return 0;
}

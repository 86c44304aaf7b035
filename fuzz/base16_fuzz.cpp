// Fuzz target: util::Base16::decode over any text (decodes or throws
// lang::Exception), and the encode/decode round trip of the input bytes.
#include <lang/Exception.h>
#include <util/Base16.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    try {
        const std::string decoded = util::Base16::decode(text, size);
        // Two digits per byte at the very least.
        if (decoded.size() > size / 2) std::abort();
    } catch (const lang::Exception&) {
    }
    const std::string encoded = util::Base16::encode(data, size);
    if (encoded.size() != 2 * size) std::abort();
    if (util::Base16::decode(encoded) != std::string(text, size)) std::abort();
    return 0;
}

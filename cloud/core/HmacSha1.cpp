// The inner hash is fed the pad and the text in turn, so no buffer bounds the text.
#include <core/HmacSha1.h>

#include <cstring>

namespace qvs {

void HmacSha1::compute(const uint8_t* text, size_t textLength, const uint8_t* key, size_t keyLength,
                       uint8_t out[Sha1::DIGEST_SIZE]) {
    uint8_t k[64] = {0};
    if (keyLength > sizeof k) {
        sha_.reset();
        sha_.update(key, keyLength);
        sha_.final();
        sha_.getHash(k);
    } else if (keyLength > 0) {
        std::memcpy(k, key, keyLength);
    }
    uint8_t pad[64];
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x36);
    uint8_t inner[Sha1::DIGEST_SIZE];
    sha_.reset();
    sha_.update(pad, sizeof pad);
    sha_.update(text, textLength);
    sha_.final();
    sha_.getHash(inner);
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<uint8_t>(k[i] ^ 0x5C);
    sha_.reset();
    sha_.update(pad, sizeof pad);
    sha_.update(inner, sizeof inner);
    sha_.final();
    sha_.getHash(out);
}

}  // namespace qvs

// HMAC-SHA1 (RFC 2104) over qvs::Sha1, streaming: texts of any length.
#pragma once

#include <cstddef>
#include <cstdint>

#include <core/Sha1.h>

namespace qvs {

class HmacSha1 {
public:
    void compute(const uint8_t* text, size_t textLength, const uint8_t* key, size_t keyLength,
                 uint8_t out[Sha1::DIGEST_SIZE]);

private:
    Sha1 sha_;
};

}  // namespace qvs

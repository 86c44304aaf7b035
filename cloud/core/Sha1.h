// Incremental SHA-1 (FIPS 180-1) over util's block function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvs {

class Sha1 {
public:
    static constexpr size_t DIGEST_SIZE = 20;

    Sha1() { reset(); }
    void reset();
    void update(const void* data, size_t size);
    // Closes the message; the digest is then available and the buffer cleared.
    void final();
    void getHash(uint8_t out[DIGEST_SIZE]) const;

private:
    uint32_t state_[5];
    uint64_t bits_;
    uint8_t block_[64];
    size_t used_;
};

}  // namespace qvs

/*
 * Collects input in a 64-byte block and compresses it whenever it is full, so the digest does not
 * depend on how the message is split over update calls. final pads and closes the message, and
 * getHash then writes the state out, high byte first. Call reset before another message, because
 * final leaves the state at the finished digest.
 */
#include <core/Sha1.h>

#include <util/SHA1.h>

#include <algorithm>
#include <cstring>

namespace qvs {

void Sha1::reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    state_[4] = 0xC3D2E1F0;
    bits_ = 0;
    used_ = 0;
    std::memset(block_, 0, sizeof block_);
}

void Sha1::update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bits_ += static_cast<uint64_t>(size) * 8;
    while (size > 0) {
        const size_t take = std::min(size, sizeof block_ - used_);
        std::memcpy(block_ + used_, p, take);
        used_ += take;
        p += take;
        size -= take;
        if (used_ == sizeof block_) {
            util::sha1Compress(state_, block_);
            used_ = 0;
        }
    }
}

void Sha1::final() {
    const uint64_t bits = bits_;
    block_[used_++] = 0x80;
    // The last 8 bytes hold the length. With 60 bytes buffered, used_ is 61 here, so this block is
    // zero-filled and compressed and the length goes into a further one.
    if (used_ > 56) {
        std::memset(block_ + used_, 0, sizeof block_ - used_);
        util::sha1Compress(state_, block_);
        used_ = 0;
    }
    std::memset(block_ + used_, 0, 56 - used_);
    for (int k = 0; k < 8; ++k) block_[63 - k] = static_cast<uint8_t>(bits >> (8 * k));
    util::sha1Compress(state_, block_);
    std::memset(block_, 0, sizeof block_);
    used_ = 0;
    bits_ = 0;
}

void Sha1::getHash(uint8_t out[DIGEST_SIZE]) const {
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(state_[i] >> (24 - 8 * k));
}

}  // namespace qvs

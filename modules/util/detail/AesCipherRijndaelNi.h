// The AES instructions of x86 processors for 128-bit Rijndael blocks, used by
// util::detail::Rijndael when the CPU has them. Round keys come in the core's own
// layout (big-endian column words, (rounds + 1) x 4 of them); CBC chains from an
// all-zero vector exactly as the portable rounds do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace util {
namespace detail {
namespace aesni {

// True when the instructions may be used on this machine (checked once).
bool supported();

// Only call when supported(). in and out may be the same buffer.
void encryptBlocks(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks, bool cbc);
// schedule is the equivalent inverse cipher's (reversed, InvMixColumns inside),
// the form the decryption instructions expect.
void decryptBlocks(const uint32_t* schedule, int rounds, const uint8_t* in, uint8_t* out, size_t blocks, bool cbc);

}  // namespace aesni
}  // namespace detail
}  // namespace util

// SHA-1 (FIPS 180-1) of byte strings, as raw digests or upper-case hexadecimal
// text. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace util {

constexpr size_t SHA1_DIGEST_SIZE = 20;

// One 64-byte block folded into the five state words: the core that incremental
// hashers build on.
void sha1Compress(uint32_t state[5], const uint8_t block[64]);

// The five state words of the digest, each most significant byte first.
void sha1Digest(const void* data, size_t size, uint8_t digest[SHA1_DIGEST_SIZE]);

// 40 upper-case hexadecimal digits.
std::string sha1Hex(const std::string& bytes);
std::string sha1Hex(const std::vector<uint8_t>& bytes);

}  // namespace util

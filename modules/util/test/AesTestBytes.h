// Byte helpers of the AES tests: hexadecimal vectors, counting sequences and the
// FIPS-197 example vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace aestest {

inline std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// 0, 1, 2, ... (mod 256), n bytes.
inline std::vector<uint8_t> sequence(size_t n) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
    return out;
}

// FIPS-197 appendix C: this plaintext under the key 00 01 02 ... of each length.
constexpr const char* FIPS197_PLAIN = "00112233445566778899aabbccddeeff";
struct Fips197Case {
    size_t keyBytes;
    const char* cipher;
};
constexpr Fips197Case FIPS197_CASES[] = {
    {16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {32, "8ea2b7ca516745bfeafc49904b496089"},
};

}  // namespace aestest

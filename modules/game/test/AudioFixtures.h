// A PCM WAV file built in memory for the sound tests and the sample's data tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gametest {

// Little-endian RIFF/WAVE bytes of 16-bit samples.
inline std::string wav16(const std::vector<int16_t>& samples, int channels, int rate) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint32_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(16);
    out += "data";
    u32(data);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return out;
}

}  // namespace gametest

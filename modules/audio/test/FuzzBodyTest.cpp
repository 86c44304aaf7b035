// The fuzz targets' body over generated fixtures and deterministic mutations of
// them (truncations, flipped and overwritten bytes): every input must be decoded
// or refused with a lang::Exception, under the sanitizers of the build.
#include <gtest/gtest.h>

#include <audio/AudioReader.h>
#include <audio/detail/FuzzDecode.h>

#include "TestSupport.h"

using namespace audiotest;
using audio::AudioReader;

namespace {

uint32_t nextRandom(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void mutateAndDecode(const Bytes& seed, int fileFormat, int mutations) {
    ASSERT_FALSE(seed.empty());
    audio::detail::fuzzDecode(seed.data(), seed.size(), fileFormat);
    for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 12)
        audio::detail::fuzzDecode(seed.data(), cut, fileFormat);
    uint32_t state = 0x2545F491u;
    for (int m = 0; m < mutations; ++m) {
        Bytes b = seed;
        for (int k = 1 + nextRandom(state) % 6; k > 0; --k) {
            // Headers matter most: half of the edits land in the first 64 bytes.
            size_t at = nextRandom(state) % ((nextRandom(state) & 1) ? std::min<size_t>(64, b.size()) : b.size());
            b[at] = (nextRandom(state) & 1) ? static_cast<uint8_t>(nextRandom(state)) : b[at] ^ (1u << (m % 8));
        }
        audio::detail::fuzzDecode(b.data(), b.size(), fileFormat);
    }
}

}  // namespace

TEST(FuzzBody, WaveFixtures) {
    mutateAndDecode(wav16(sine(440, 8000, 400, 2, 0.5), 2, 8000), AudioReader::FORMAT_WAV, 300);
    mutateAndDecode(riff({{"LIST", Bytes(9, 'i')}, {"fmt ", fmtBody(1, 1, 8000, 8)}, {"data", Bytes(301, 200)}}),
                    AudioReader::FORMAT_WAV, 300);
    mutateAndDecode(riff({{"fmt ", fmtBody(1, 65535, 8000, 16)}, {"data", Bytes(64, 1)}}), AudioReader::FORMAT_WAV, 20);
    mutateAndDecode(riff({{"fmt ", fmtBody(1, 2, 8000, 24)}, {"data", Bytes(60, 1)}}), AudioReader::FORMAT_WAV, 20);
}

TEST(FuzzBody, Mp3Fixture) {
    Bytes mp3 = makeMp3(440, 0.1, 1, 22050);
    mutateAndDecode(mp3, AudioReader::FORMAT_MP3, 60);
}

TEST(FuzzBody, OggFixture) {
    mutateAndDecode(makeOgg(sine(440, 8000, 800, 1, 0.5), 1, 8000), AudioReader::FORMAT_OGG, 150);
}

// Fuzz target: the RIFF/WAVE walk, WAV reads at any offset, and the mixing of
// what they yield (any channel count and sample size a header may claim).
#include <cstddef>
#include <cstdint>

#include <audio/AudioReader.h>
#include <audio/detail/FuzzDecode.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::detail::fuzzDecode(data, size, audio::AudioReader::FORMAT_WAV);
    return 0;
}

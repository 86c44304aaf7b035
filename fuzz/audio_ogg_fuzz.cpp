// Fuzz target: the Ogg Vorbis reader (vorbisfile through the stream callbacks,
// sample seeks) and the mixing of what it decodes.
#include <cstddef>
#include <cstdint>

#include <audio/AudioReader.h>
#include <audio/detail/FuzzDecode.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::detail::fuzzDecode(data, size, audio::AudioReader::FORMAT_OGG);
    return 0;
}

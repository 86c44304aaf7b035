// The shared body of the sound readers' fuzz targets.
#include <audio/detail/FuzzDecode.h>

#include <vector>

#include <audio/AudioClip.h>
#include <audio/AudioMixer.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>

namespace audio {
namespace detail {

namespace {

// Bounds the work of one input: decoding stops after this many bytes.
constexpr int MAX_DECODED = 1 << 20;
constexpr int PIECE = 4096;

}  // namespace

void fuzzDecode(const uint8_t* data, size_t size, int fileFormat) {
    try {
        lang::Ptr<io::InputStream> stream(new io::ByteArrayInputStream(data, size));
        lang::Ptr<AudioClip> clip(new AudioClip(stream, fileFormat));
        AudioReader& reader = *clip->getReader();
        std::vector<uint8_t> buf(PIECE);
        int total = 0;
        for (int n = PIECE; n == PIECE && total < MAX_DECODED; total += n) n = reader.read(buf.data(), total, PIECE);
        reader.read(buf.data(), total / 2, PIECE);
        reader.read(buf.data(), 0, PIECE / 3);
        reader.read(buf.data(), total + PIECE, PIECE);

        AudioMixer mixer;
        mixer.setRunning(true);
        mixer.play(clip.ptr(), true, 0, 1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        mixer.play(clip.ptr(), false, 1, 0, 0.5f, 1.37f, 0.01f, 0.02f, 0.02f);
        for (const AudioFormat& format : {AudioFormat(2, 16, 44100), AudioFormat(1, 8, 8000)}) {
            std::vector<uint8_t> block(2048);
            for (int i = 0; i < 3; ++i) mixer.mix(format, block.data(), static_cast<int>(block.size()));
        }
    } catch (const lang::Exception&) {
        // Refused input: the expected outcome for most of it.
    }
}

}  // namespace detail
}  // namespace audio

// Fixture builders and measurements for the audio tests.
#include "TestSupport.h"

#include <AL/alext.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <io/IOException.h>
#include <io/test/TempDir.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace audiotest {

namespace {

// Without a sound card the default device fails to open: the tests play through
// OpenAL's null driver unless the environment names another one. Set before main,
// ahead of the library's first reading of its configuration.
const int nullDriver = setenv("ALSOFT_DRIVERS", "null", 0);

// Low byte first, as RIFF stores its numbers, and bits above 16 are dropped: 8000 (0x1F40) becomes
// 40 1F.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

Bytes fmtBody(int tag, int channels, int rate, int bits, size_t size) {
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // Bytes per second: 8000 Hz, 2 channels and 16 bits give 32000. The cast makes the whole
    // product unsigned, so 65535 channels at 8000 Hz wrap modulo 2^32 instead of overflowing a
    // signed int.
    put32(b, static_cast<uint32_t>(rate) * channels * bits / 8);
    // Bytes per frame, cut to the 16-bit field: 2 channels of 16 bits give 4, while 65535 channels
    // give 131070, stored as 65534.
    put16(b, static_cast<uint32_t>(channels * bits / 8) & 0xFFFF);
    put16(b, bits);
    // A size below 16 cuts the fields short; a larger one appends zeros.
    b.resize(size, 0);
    return b;
}

Bytes riff(const std::vector<Chunk>& chunks, bool pad, const char* riffId, const char* waveId) {
    Bytes body(waveId, waveId + 4);
    for (const Chunk& c : chunks) {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // The stored size leaves out the pad byte: a 9-byte body is recorded as 9 but takes 10
        // bytes when pad is set.
        put32(body, static_cast<uint32_t>(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (pad && c.body.size() % 2 == 1) body.push_back(0);
    }
    Bytes out(riffId, riffId + 4);
    // Counts the wave id and the chunks, not the 8 bytes of the RIFF id and this field: a lone
    // 16-byte fmt chunk gives 4 + 8 + 16 = 28.
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    for (int16_t s : samples) put16(b, static_cast<uint16_t>(s));
    return b;
}

Bytes wav16(const std::vector<int16_t>& samples, int channels, int rate) {
    return riff({{"fmt ", fmtBody(1, channels, rate, 16)}, {"data", pcm16(samples)}});
}

lang::Ptr<io::InputStream> streamOf(const Bytes& bytes) {
    return lang::Ptr<io::InputStream>(new io::ByteArrayInputStream(bytes.data(), bytes.size()));
}

lang::Ptr<audio::AudioClip> clipOf(const Bytes& bytes, int fileFormat) {
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(streamOf(bytes), fileFormat));
}

lang::Ptr<audio::AudioClip> rawClip16(const std::vector<int16_t>& samples, int channels, int rate) {
    Bytes pcm = pcm16(samples);
    audio::AudioFormat format(channels, 16, rate);
    return lang::Ptr<audio::AudioClip>(new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), &format));
}

std::vector<int16_t> sine(double hz, int rate, int frames, int channels, double amplitude) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // Amplitude must stay within 0 to 1 for the value to fit 16 bits; 0.5 peaks at no more
        // than 16384.
        auto v = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

std::vector<int16_t> toSamples(const Bytes& pcm) {
    std::vector<int16_t> out(pcm.size() / 2);
    // The cast restores the sign: bytes FF FF combine to 65535 and become -1. An odd last byte is
    // ignored, since the output size was halved rounding down.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
    return out;
}

double frequency(const std::vector<int16_t>& samples, int channels, int channel, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    const size_t frames = samples.size() / channels;
    for (size_t i = 1; i < frames; ++i) {
        double a = samples[(i - 1) * channels + channel], b = samples[i * channels + channel];
        // Strict on one side only, so a sample of exactly zero is counted once, and a - b below
        // cannot be zero.
        if (a < 0 && b >= 0) {
            // Position in frames where the line from a to b meets zero: -100 at frame 9 and 300 at
            // frame 10 give 9.25.
            double t = (i - 1) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // One crossing spans no period, and last - first would be zero.
    if (crossings < 2) return 0;
    // N crossings enclose N - 1 periods: 45 crossings over 800 frames at 8000 Hz give 44 * 8000 /
    // 800 = 440.
    return (crossings - 1) * rate / (last - first);
}

double peak(const std::vector<int16_t>& samples) {
    int p = 0;
    for (int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

Bytes makeMp3(double hz, double seconds, int channels, int rate, const char* lameOptions) {
    iotest::TempDir dir;
    const std::string wav = dir / "in.wav", mp3 = dir / "out.mp3";
    char cmd[1024];
    // The paths are quoted for the shell, but lameOptions is not, so that "-b 128" splits into two
    // arguments.
    std::snprintf(cmd, sizeof cmd,
                  "sox -q -n -r %d -c %d -b 16 '%s' synth %g sine %g vol 0.5 && "
                  "lame --quiet %s '%s' '%s'",
                  rate, channels, wav.c_str(), seconds, hz, lameOptions, wav.c_str(), mp3.c_str());
    // The && skips lame when sox fails, so a failure of either tool arrives here as a non-zero
    // status.
    if (std::system(cmd) != 0) return {};
    const std::string bytes = iotest::readFile(mp3);
    return Bytes(bytes.begin(), bytes.end());
}

Bytes makeOgg(const std::vector<int16_t>& samples, int channels, int rate) {
    Bytes out;
    // Copies the page at once, because its pointers refer to memory of the ogg stream that later
    // calls reuse.
    auto writePage = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info vi;
    vorbis_info_init(&vi);
#if defined(__SANITIZE_ADDRESS__)
    // The encoder library's six-channel set-up keeps one block that clearing the
    // info does not free; it is the library's, not the reader's under test.
    __lsan_disable();
#endif
    const int setUp = vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
#if defined(__SANITIZE_ADDRESS__)
    // Switched back on before the result is checked, so that the throw cannot leave leak detection
    // disabled.
    __lsan_enable();
#endif
    if (setUp != 0) throw std::runtime_error("vorbis_encode_init_vbr");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // Vorbis decoders expect these three headers in this order, ahead of any audio packet.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces out a partly filled page, so the audio packets begin on a fresh page as
    // Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) writePage(page);

    const size_t frames = samples.size() / channels;
    // Moves whatever the encoder has ready from blocks through the bitrate manager into packets
    // and then pages. Only full pages come out here; the rest waits for a later call or the final
    // flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) writePage(page);
            }
        }
    };
    for (size_t at = 0; at < frames; at += 1024) {
        const size_t n = std::min<size_t>(1024, frames - at);
        // The encoder wants one float array per channel, so the interleaved samples are split and
        // scaled to the range -1 to just below 1.
        float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Writing zero frames marks the end of the input: the encoder then releases its last blocks,
    // which drain collects before the flush writes the final page.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &page)) writePage(page);
    // The block and the encoder state refer to the info, so the info is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Keeps the opener it replaces for the destructor to put back, so nested openers must be destroyed
// in reverse order.
LoopbackOpener::LoopbackOpener(int rate) : rate_(rate) { previous_ = audio::detail::setDeviceOpener(this); }

LoopbackOpener::~LoopbackOpener() { audio::detail::setDeviceOpener(previous_); }

ALCdevice* LoopbackOpener::openDevice() {
    // The loopback call is an OpenAL extension and is looked up at run time; without it the result
    // is null.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    device_ = open ? open(nullptr) : nullptr;
    return device_;
}

std::vector<ALCint> LoopbackOpener::contextAttributes() {
    // Key and value pairs ended by 0. Stereo shorts must agree with the buffer render() allocates,
    // two int16_t per frame.
    return {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, rate_, 0};
}

// Needs an earlier openDevice() that succeeded, since device_ is used unchecked.
std::vector<int16_t> LoopbackOpener::render(int frames) {
    auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device_, "alcRenderSamplesSOFT"));
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    renderSamples(device_, out.data(), frames);
    return out;
}

FailingClip::FailingClip()
    : AudioClip(streamOf(pcm16(std::vector<int16_t>(4096 * 2, 1000))), audio::AudioReader::FORMAT_UNKNOWN) {}

int FailingClip::read(void* out, int bytes, audio::AudioClipCursor* cursor) {
    // Counted before the test, so the first read reaches the base class, the second throws, and
    // reads includes the failed attempts.
    if (++reads > 1) throw io::IOException("damaged");
    return AudioClip::read(out, bytes, cursor);
}

LogCapture::LogCapture() { lang::log::addLogListener(this); }

LogCapture::~LogCapture() { lang::log::removeLogListener(this); }

// The lock lets threads log while the test thread queries the records.
void LogCapture::onLog(const lang::log::Record& record) {
    std::lock_guard<std::mutex> guard(lock_);
    records_.push_back(record);
}

// Returns a copy, so the caller can walk it without the lock while logging goes on.
std::vector<lang::log::Record> LogCapture::records() {
    std::lock_guard<std::mutex> guard(lock_);
    return records_;
}

// The tag must match exactly, the text only as a substring.
bool LogCapture::contains(const std::string& tag, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& r : records_)
        if (r.tag == tag && r.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace audiotest

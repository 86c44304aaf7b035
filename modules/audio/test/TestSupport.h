// Fixtures for the audio tests: WAV bytes built in memory, MP3 files made with
// sox and lame, Ogg Vorbis encoded with libvorbisenc, a loopback OpenAL device
// that renders into memory, a log capture, and signal measurements.
#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <audio/AudioClip.h>
#include <audio/detail/DeviceOpener.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Log.h>
#include <lang/Ptr.h>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string id;  // four characters
    Bytes body;
};

// A "fmt " chunk body of 16 bytes (or longer, zero-padded).
Bytes fmtBody(int tag, int channels, int rate, int bits, size_t size = 16);
// RIFF/WAVE bytes of the chunks; a chunk of odd size gets its pad byte when pad.
Bytes riff(const std::vector<Chunk>& chunks, bool pad = true, const char* riffId = "RIFF",
           const char* waveId = "WAVE");
// A PCM WAV file of the given samples (16-bit) or bytes (8-bit).
Bytes wav16(const std::vector<int16_t>& samples, int channels, int rate);
Bytes pcm16(const std::vector<int16_t>& samples);

lang::Ptr<io::InputStream> streamOf(const Bytes& bytes);
lang::Ptr<audio::AudioClip> clipOf(const Bytes& bytes, int fileFormat);
// A raw 16-bit clip in memory.
lang::Ptr<audio::AudioClip> rawClip16(const std::vector<int16_t>& samples, int channels, int rate = 44100);

std::vector<int16_t> sine(double hz, int rate, int frames, int channels, double amplitude);
std::vector<int16_t> toSamples(const Bytes& pcm);
// Frequency by interpolated upward zero crossings of one channel.
double frequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);
double peak(const std::vector<int16_t>& samples);

// An MP3 of a sine (made by sox and lame with the given encoder options); empty
// when a tool failed.
Bytes makeMp3(double hz, double seconds, int channels, int rate, const char* lameOptions = "-b 128");
// An Ogg Vorbis stream of the samples.
Bytes makeOgg(const std::vector<int16_t>& samples, int channels, int rate);

// Installs itself as the device opener while it lives: outputs then render
// stereo 16-bit at 44100 Hz into memory when render() is called.
class LoopbackOpener : public audio::detail::DeviceOpener {
public:
    explicit LoopbackOpener(int rate = 44100);
    ~LoopbackOpener() override;
    ALCdevice* openDevice() override;
    std::vector<ALCint> contextAttributes() override;
    // Renders frames of the last opened device.
    std::vector<int16_t> render(int frames);

private:
    audio::detail::DeviceOpener* previous_;
    ALCdevice* device_ = nullptr;
    int rate_;
};

// A raw stereo 16-bit clip of 4096 frames at 1000 whose reads fail after the
// first one, as a damaged file's would.
class FailingClip : public audio::AudioClip {
public:
    FailingClip();
    int read(void* out, int bytes, audio::AudioClipCursor* cursor) override;
    int reads = 0;  // on the thread that mixes
};

// Keeps every log record while it lives.
class LogCapture : public lang::log::Listener {
public:
    LogCapture();
    ~LogCapture() override;
    void onLog(const lang::log::Record& record) override;
    std::vector<lang::log::Record> records();
    bool contains(const std::string& tag, const std::string& text);

private:
    std::mutex lock_;
    std::vector<lang::log::Record> records_;
};

}  // namespace audiotest

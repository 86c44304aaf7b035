// audio::AudioMixer::mix of one 2,048-frame stereo 16-bit block with 8 and 32
// looping mono sounds at pitch 1 and 1.37, beside a plain float mixing loop over
// the same samples (linear interpolation at pitch 1.37). "core%" is the share of
// one core the mixing takes in real time (a block lasts 2048 / 44100 s).
#include <BenchReport.h>

#include <audio/AudioClip.h>
#include <audio/AudioFormat.h>
#include <audio/AudioMixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int FRAMES = 2048;
constexpr int RATE = 44100;
constexpr int CLIP_FRAMES = RATE;  // one second per sound

std::vector<int16_t> tone(int index) {
    std::vector<int16_t> s(CLIP_FRAMES);
    for (int i = 0; i < CLIP_FRAMES; ++i)
        s[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * (220 + 40 * index) * i / RATE));
    return s;
}

void realTimeShare(benchmark::State& state) {
    // Iterations per second inverted and scaled: percent of a block's duration.
    state.counters["core%"] = benchmark::Counter(static_cast<double>(FRAMES) / RATE / 100.0,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void mixOurs(benchmark::State& state, int sounds, float pitch) {
    const audio::AudioFormat clipFormat(1, 16, RATE);
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    audio::AudioMixer mixer;
    mixer.setRunning(true);
    for (int i = 0; i < sounds; ++i) {
        std::vector<int16_t> s = tone(i);
        clips.push_back(new audio::AudioClip(s.data(), static_cast<int>(s.size() * 2), &clipFormat));
        mixer.play(clips.back().ptr(), true, i % 8, 0, 0.5f, pitch, 0, 0, 0);
    }
    const audio::AudioFormat out(2, 16, RATE);
    std::vector<uint8_t> block(FRAMES * 4);
    for (auto _ : state) {
        mixer.mix(out, block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    realTimeShare(state);
}

// The peer: the same decoded samples (read from memory), summed in float with a
// gain, linearly interpolated when the pitch is not 1, and clipped to 16 bits.
void mixPeer(benchmark::State& state, int sounds, float pitch) {
    std::vector<std::vector<int16_t>> clips;
    std::vector<double> positions(sounds, 0.0);
    for (int i = 0; i < sounds; ++i) clips.push_back(tone(i));
    std::vector<float> sum(FRAMES * 2);
    std::vector<int16_t> block(FRAMES * 2);
    const float gain = 0.5f / 32767.0f;
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int c = 0; c < sounds; ++c) {
            const int16_t* s = clips[c].data();
            double pos = positions[c];
            for (int j = 0; j < FRAMES; ++j) {
                const int i0 = static_cast<int>(pos);
                const float frac = static_cast<float>(pos - i0);
                const float a = s[i0 % CLIP_FRAMES], b = s[(i0 + 1) % CLIP_FRAMES];
                const float v = (pitch == 1.0f ? a : a + (b - a) * frac) * gain;
                sum[2 * j] += v;
                sum[2 * j + 1] += v;
                pos += pitch;
            }
            positions[c] = std::fmod(pos, CLIP_FRAMES);
        }
        for (size_t k = 0; k < sum.size(); ++k)
            block[k] = static_cast<int16_t>(std::max(-1.0f, std::min(1.0f, sum[k])) * 32767.0f);
        benchmark::DoNotOptimize(block.data());
    }
    realTimeShare(state);
}

const bool registered = [] {
    for (int sounds : {8, 32}) {
        for (float pitch : {1.0f, 1.37f}) {
            std::string name = "mix." + std::to_string(sounds) + "sounds.pitch" + (pitch == 1.0f ? "1" : "1.37");
            benchmark::RegisterBenchmark((name + "/ours").c_str(), mixOurs, sounds, pitch)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/peer").c_str(), mixPeer, sounds, pitch)->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace

PLUMORA_BENCH_MAIN()

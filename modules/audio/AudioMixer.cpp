// The software mixer: sound bookkeeping under the lock, block rendering on the
// feeding thread without it.
#include <audio/AudioMixer.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <lang/Exception.h>
#include <lang/Format.h>

namespace audio {

namespace {

// A larger factor would make one block decode an unbounded amount of the clip.
constexpr float MAX_PITCH = 64.0f;
constexpr uint32_t MAX_CLIP_CHANNELS = 64;
constexpr float SAMPLE16_SCALE = 3.051851e-5f;  // 1 / 32767
constexpr float SAMPLE8_SCALE = 1.0f / 127.0f;  // byte 255 is full scale, 128 is zero

template <int BPS>
float sampleAt(const uint8_t* p) {
    if (BPS == 2) return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * SAMPLE16_SCALE;
    return static_cast<float>(int(p[0]) - 128) * SAMPLE8_SCALE;
}

// One sound's decoded frames and where they go in the block.
struct Span {
    const uint8_t* src = nullptr;  // n frames of frameSize bytes
    long n = 0;
    int frames = 0;       // output frames in the block
    int delayFrames = 0;  // output frames before the first source frame
    float pitch = 1.0f;
    float gain = 1.0f;
    size_t frameSize = 0;
    uint32_t outCh = 0;
    float* mixOut = nullptr;
    const uint32_t* channelMap = nullptr;  // pairs: output channel, source byte offset
    float* frameSum = nullptr;             // outCh floats: one output frame's sum
    uint32_t visits = 0;
    bool fades = false;
    bool knownSize = false;
    float fadeIn = 0.0f, fadeOut = 0.0f;
    double position = 0.0;  // clip byte of source frame 0
    double bytesPerSecond = 0.0, dataSize = 0.0;
};

float fadeAt(const Span& sp, long i) {
    double p = sp.position + static_cast<double>(i) * sp.frameSize;
    if (sp.knownSize && p >= sp.dataSize) p = std::fmod(p, sp.dataSize);  // a loop restarted in this block
    float f = 1.0f;
    const double t = p / sp.bytesPerSecond;
    if (t < sp.fadeIn) f = static_cast<float>(t / sp.fadeIn);
    if (sp.knownSize) {
        const double r = (sp.dataSize - p) / sp.bytesPerSecond;
        if (r < sp.fadeOut) f *= static_cast<float>(std::max(r, 0.0) / sp.fadeOut);
    }
    return f;
}

// Adds the sound to the block. At pitch 1 source frame i reaches output frame
// i + delayFrames alone. Otherwise output frame j covers the source span
// [(j - delayFrames) x pitch, (j + 1 - delayFrames) x pitch) and takes each source
// frame by the length of its overlap with that span (the weights of one output
// frame add up to pitch, which the gain's 1 / pitch evens out).
// CC and OUT are the source and output channel counts when known at compile time
// (1 or 2), so the channel loop unrolls and a frame's sums stay in registers; 0
// reads them and the channel map from the span.
template <int BPS, int CC, int OUT>
void accumulate(const Span& sp) {
    constexpr uint32_t SMALL_OUT = OUT ? OUT : 1;
    constexpr uint32_t SMALL_CC = CC ? CC : 1;
    const uint32_t outCh = OUT ? OUT : sp.outCh;
    const uint32_t visits = OUT ? std::max(SMALL_CC, SMALL_OUT) : sp.visits;
    const size_t frameSize = OUT ? SMALL_CC * BPS : sp.frameSize;
    auto outChannel = [&](uint32_t k) { return OUT ? k % SMALL_OUT : sp.channelMap[2 * k]; };
    auto srcOffset = [&](uint32_t k) { return OUT ? k % SMALL_OUT % SMALL_CC * BPS : sp.channelMap[2 * k + 1]; };

    if (sp.pitch == 1.0f) {
        const long last = std::min<long>(sp.n, sp.frames - sp.delayFrames);
        for (long i = 0; i < last; ++i) {
            const float a = sp.fades ? sp.gain * fadeAt(sp, i) : sp.gain;
            const uint8_t* frame = sp.src + static_cast<size_t>(i) * frameSize;
            float* dst = sp.mixOut + static_cast<size_t>(i + sp.delayFrames) * outCh;
            for (uint32_t k = 0; k < visits; ++k) {
                const float v = sampleAt<BPS>(frame + srcOffset(k));
                if (v != 0.0f) dst[outChannel(k)] += v * a;
            }
        }
        return;
    }

    const double pitch = sp.pitch;
    float local[SMALL_OUT];
    float* acc = OUT ? local : sp.frameSum;
    for (int j = sp.delayFrames; j < sp.frames; ++j) {
        const double s0 = static_cast<double>(j - sp.delayFrames) * pitch;
        const double e0 = s0 + pitch;
        const long first = static_cast<long>(s0);
        if (first >= sp.n) break;
        const long end = std::min(static_cast<long>(std::ceil(e0)), sp.n);
        std::fill(acc, acc + outCh, 0.0f);
        for (long i = first; i < end; ++i) {
            const double w = std::min(e0, static_cast<double>(i + 1)) - std::max(s0, static_cast<double>(i));
            if (w <= 0.0) continue;
            const float a = static_cast<float>(w) * (sp.fades ? fadeAt(sp, i) : 1.0f);
            const uint8_t* frame = sp.src + static_cast<size_t>(i) * frameSize;
            for (uint32_t k = 0; k < visits; ++k) acc[outChannel(k)] += sampleAt<BPS>(frame + srcOffset(k)) * a;
        }
        float* dst = sp.mixOut + static_cast<size_t>(j) * outCh;
        for (uint32_t oc = 0; oc < outCh; ++oc)
            if (acc[oc] != 0.0f) dst[oc] += acc[oc] * sp.gain;
    }
}

}  // namespace

AudioMixer::Sound::Sound(const Sound& o) { *this = o; }

AudioMixer::Sound& AudioMixer::Sound::operator=(const Sound& o) {
    clip = o.clip;
    cursor = o.cursor;
    volume = o.volume;
    fadeIn = o.fadeIn;
    fadeOut = o.fadeOut;
    delayLeft = o.delayLeft;
    delay = o.delay;
    pitch = o.pitch;
    id = o.id;
    track = o.track;
    loop = o.loop;
    paused.store(o.paused.load());
    stopped.store(o.stopped.load());
    loopCount = o.loopCount;
    loopsDone = o.loopsDone;
    return *this;
}

AudioMixer::AudioMixer() {
    for (int t = 0; t < TRACKS; ++t) {
        trackVolume_[t].store(1.0f);
        trackLimit_[t].store(0xFFFFFFFFu);
    }
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::checkTrack(int track) {
    if (track < 0 || track >= TRACKS)
        throw lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACKS - 1));
}

template <class Match, class Action>
void AudioMixer::forEachSound(const Match& match, const Action& action) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (Sound& s : playing_)
        if (match(s)) action(s);
    for (Sound& s : pending_)
        if (match(s)) action(s);
}

template <class Match>
bool AudioMixer::anyPlaying(const Match& match) {
    bool found = false;
    forEachSound([&](const Sound& s) { return !s.stopped.load() && match(s); }, [&](Sound&) { found = true; });
    return found;
}

int AudioMixer::play(AudioClip* clip, bool loop, int track, int loopCount, float volume, float pitch,
                     float delay, float fadeIn, float fadeOut) {
    if (!running_.load()) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint32_t count = static_cast<uint32_t>(getPlayingCount(track));
    if (count >= trackLimit_[track].load()) return -1;
    if (!clip || clip->isComposite()) return -1;
    Sound s;
    s.clip = clip;
    s.cursor = new AudioClipCursor();
    s.volume = volume == volume ? volume : 0.0f;  // a NaN would spoil the whole sum
    s.fadeIn = fadeIn;
    s.fadeOut = fadeOut;
    s.pitch = pitch <= MAX_PITCH ? pitch : MAX_PITCH;  // NaN too
    s.delay = s.delayLeft = delay > 0.0f ? delay : 0.0f;
    // -1 means refused to callers, so that id is never handed out.
    if (nextSoundId_ == 0xFFFFFFFFu) nextSoundId_ = 0;
    s.id = nextSoundId_++;
    s.track = static_cast<uint32_t>(track);
    s.loop = loop;
    s.loopCount = static_cast<uint32_t>(loopCount);
    pending_.push_back(s);
    return static_cast<int>(s.id);
}

void AudioMixer::pause(int soundId) {
    forEachSound([&](const Sound& s) { return s.id == static_cast<uint32_t>(soundId); },
                 [](Sound& s) { s.paused.store(true); });
}

void AudioMixer::pause(AudioClip* clip) {
    forEachSound([&](const Sound& s) { return s.clip.ptr() == clip; }, [](Sound& s) { s.paused.store(true); });
}

void AudioMixer::resume(int soundId) {
    forEachSound([&](const Sound& s) { return s.id == static_cast<uint32_t>(soundId); },
                 [](Sound& s) { s.paused.store(false); });
}

void AudioMixer::resume(AudioClip* clip) {
    forEachSound([&](const Sound& s) { return s.clip.ptr() == clip; }, [](Sound& s) { s.paused.store(false); });
}

void AudioMixer::stop(int soundId) {
    forEachSound([&](const Sound& s) { return s.id == static_cast<uint32_t>(soundId); },
                 [](Sound& s) { s.stopped.store(true); });
}

void AudioMixer::stop(AudioClip* clip) {
    forEachSound([&](const Sound& s) { return s.clip.ptr() == clip; }, [](Sound& s) { s.stopped.store(true); });
}

void AudioMixer::stopAll() {
    forEachSound([](const Sound&) { return true; }, [](Sound& s) { s.stopped.store(true); });
}

bool AudioMixer::isPlaying(int soundId) {
    return anyPlaying([&](const Sound& s) { return s.id == static_cast<uint32_t>(soundId); });
}

bool AudioMixer::isPlaying(AudioClip* clip) {
    return anyPlaying([&](const Sound& s) { return s.clip.ptr() == clip; });
}

int AudioMixer::getPlayingCount(int track) {
    checkTrack(track);
    int count = 0;
    forEachSound([&](const Sound& s) { return s.track == static_cast<uint32_t>(track) && !s.stopped.load(); },
                 [&](Sound&) { ++count; });
    return count;
}

void AudioMixer::setTrackVolume(int track, float volume) {
    checkTrack(track);
    trackVolume_[track].store(volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f);
}

float AudioMixer::getTrackVolume(int track) const {
    checkTrack(track);
    return trackVolume_[track].load();
}

void AudioMixer::setTrackLimit(int track, int limit) {
    checkTrack(track);
    trackLimit_[track].store(static_cast<uint32_t>(limit));
}

int AudioMixer::getTrackLimit(int track) const {
    checkTrack(track);
    return static_cast<int>(trackLimit_[track].load());
}

void AudioMixer::setMasterVolume(float volume) { masterVolume_.store(volume); }

void AudioMixer::setRunning(bool running) { running_.store(running); }

size_t AudioMixer::fill(Sound& s, size_t want) {
    size_t done = 0;
    bool afterReset = false;
    for (;;) {
        const int n = s.clip->read(decodeBuffer_.data() + done, static_cast<int>(want - done), s.cursor.ptr());
        if (n > 0) {
            done += static_cast<size_t>(n);
            afterReset = false;
        } else {
            if (afterReset) {
                // The clip yields nothing even from its start: end the sound rather
                // than loop without end.
                s.stopped.store(true);
                return done;
            }
            if (s.loopsDone < s.loopCount) {
                s.cursor->reset();
                ++s.loopsDone;
            } else {
                s.loopsDone = 0;
                if (s.loop)
                    s.cursor->reset();
                else
                    s.stopped.store(true);
            }
            s.delayLeft = s.delay;
            afterReset = !s.stopped.load();
        }
        if (done >= want || !s.loop) return done;
    }
}

void AudioMixer::mixSound(Sound& s, const AudioFormat& format, int frames, float blockSeconds) {
    const float d = s.delayLeft;
    s.delayLeft = std::max(d - blockSeconds, 0.0f);
    if (d >= blockSeconds) return;
    const int delayFrames = static_cast<int>(static_cast<float>(format.samplesPerSecond) * d);
    const float pitch = s.pitch;
    if (!(pitch > 0.0f)) return;  // a sound that never advances is silent
    // Source frames that reach the output frames after the delay.
    const long n = static_cast<long>(std::ceil(static_cast<double>(frames - delayFrames) * pitch));
    if (n < 1) return;

    const uint32_t cc = s.clip->getChannels();
    const uint32_t bps = s.clip->getBitsPerSample() / 8;
    if (cc == 0 || cc > MAX_CLIP_CHANNELS || (bps != 1 && bps != 2)) {
        // Only 8- and 16-bit samples sound, and a damaged header's channel count
        // must not size the decode buffer: nothing of such a clip can be heard.
        s.stopped.store(true);
        return;
    }
    const uint32_t outCh = static_cast<uint32_t>(format.channels);
    float rateGain = 1.0f / pitch;
    if (outCh < cc) rateGain *= static_cast<float>(outCh) / static_cast<float>(cc);

    const size_t frameSize = static_cast<size_t>(cc) * bps;
    // Fades count from where this block's decoding starts.
    const double position = s.cursor->position;
    // Bytes the clip does not fill stay silent: 128 is the zero of 8-bit samples.
    decodeBuffer_.resize(static_cast<size_t>(n) * frameSize);
    const size_t filled = fill(s, decodeBuffer_.size());
    std::fill(decodeBuffer_.begin() + static_cast<long>(filled), decodeBuffer_.end(), bps == 1 ? 128 : 0);

    Span span;
    span.src = decodeBuffer_.data();
    span.n = n;
    span.frames = frames;
    span.delayFrames = delayFrames;
    span.pitch = pitch;
    span.gain = trackVolume_[s.track].load() * s.volume * masterVolume_.load() * rateGain;
    span.frameSize = frameSize;
    span.outCh = outCh;
    span.mixOut = mixBuffer_.data();
    // Up to two channels on both sides the channel loop is fixed at compile time;
    // only wider clips or outputs need the channel map and the frame sums.
    const bool small = cc <= 2 && outCh <= 2;
    if (!small) {
        // Every output channel k mod outCh takes source channel (k mod outCh) mod cc.
        const uint32_t visits = std::max(cc, outCh);
        channelMap_.resize(2 * static_cast<size_t>(visits));
        for (uint32_t k = 0; k < visits; ++k) {
            channelMap_[2 * k] = k % outCh;
            channelMap_[2 * k + 1] = (k % outCh) % cc * bps;
        }
        span.channelMap = channelMap_.data();
        frameSum_.resize(outCh);
        span.frameSum = frameSum_.data();
        span.visits = visits;
    }
    if (s.fadeIn > 0.0f || s.fadeOut > 0.0f) {
        const uint32_t clipSize = s.clip->getDataSize();
        span.fades = true;
        span.fadeIn = s.fadeIn;
        span.fadeOut = s.fadeOut;
        span.position = position;
        span.bytesPerSecond = static_cast<double>(format.samplesPerSecond) * frameSize * pitch;
        // A clip of unknown size has no end to count back from: no fade-out.
        span.knownSize = clipSize != AudioReader::UNKNOWN_SIZE && clipSize > 0;
        span.dataSize = clipSize;
    }
    using Accumulate = void (*)(const Span&);
    // Indexed by bytes per sample - 1, source channels - 1, output channels - 1.
    static const Accumulate SMALL[2][2][2] = {
        {{accumulate<1, 1, 1>, accumulate<1, 1, 2>}, {accumulate<1, 2, 1>, accumulate<1, 2, 2>}},
        {{accumulate<2, 1, 1>, accumulate<2, 1, 2>}, {accumulate<2, 2, 1>, accumulate<2, 2, 2>}}};
    if (small)
        SMALL[bps - 1][cc - 1][outCh - 1](span);
    else if (bps == 2)
        accumulate<2, 0, 0>(span);
    else
        accumulate<1, 0, 0>(span);
}

void AudioMixer::writeOut(const AudioFormat& format, void* out) {
    auto* dst = static_cast<uint8_t*>(out);
    if (format.bitsPerSample == 16) {
        for (float v : mixBuffer_) {
            int16_t x;
            if (v > 1.0f)
                x = 32767;
            else if (v < -1.0f)
                x = -32768;
            else if (v == v)
                x = static_cast<int16_t>(v * 32767.0f);
            else
                x = 0;  // NaN from a NaN volume or fade
            *dst++ = static_cast<uint8_t>(x & 0xFF);
            *dst++ = static_cast<uint8_t>((x >> 8) & 0xFF);
        }
    } else if (format.bitsPerSample == 8) {
        for (float v : mixBuffer_) {
            float b = 128.0f + std::round(v * 127.0f);
            *dst++ = b >= 255.0f ? 255 : b > 0.0f ? static_cast<uint8_t>(b) : 0;  // NaN gives 0
        }
    }
}

void AudioMixer::mix(const AudioFormat& format, void* out, int bytes) {
    const bool valid = format.channels > 0 && format.bitsPerSample >= 8 && bytes > 0;
    const int frames = valid ? bytes / format.frameBytes() : 0;
    mixBuffer_.assign(static_cast<size_t>(frames) * (valid ? format.channels : 0), 0.0f);

    std::vector<Sound> discarded;  // released after the lock: a clip may be freed here
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        playing_.insert(playing_.end(), pending_.begin(), pending_.end());
        pending_.clear();
        size_t kept = 0;
        for (size_t i = 0; i < playing_.size(); ++i) {
            if (playing_[i].stopped.load()) {
                discarded.push_back(playing_[i]);
            } else {
                if (kept != i) playing_[kept] = playing_[i];
                ++kept;
            }
        }
        playing_.resize(kept);
    }
    discarded.clear();

    std::exception_ptr failure;
    if (frames > 0 && format.samplesPerSecond > 0) {
        const float blockSeconds = static_cast<float>(frames) / static_cast<float>(format.samplesPerSecond);
        for (Sound& s : playing_) {
            if (s.paused.load() || s.stopped.load() || s.track >= TRACKS) continue;
            try {
                mixSound(s, format, frames, blockSeconds);
            } catch (...) {
                // A clip that fails to decode (a damaged file) ends its sound only.
                s.stopped.store(true);
                if (!failure) failure = std::current_exception();
            }
        }
    }
    writeOut(format, out);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace audio

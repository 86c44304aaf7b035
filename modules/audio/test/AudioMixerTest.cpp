// The software mixer: track rules, sound control, and the rendering of blocks
// (channel mapping, clipping, pitch, loops, delays, fades, failing clips).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <audio/AudioMixer.h>
#include <audio/CompositeAudioClip.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include "TestSupport.h"

using namespace audiotest;
using audio::AudioFormat;
using audio::AudioMixer;

namespace {

// Renders blocks from a real AudioMixer and compares the samples with values worked out by hand.
// Most tests start from the RunningMixer fixture, build clips of constant level, ramps or tones,
// start them with play and pull blocks with mix16; the mixer moves on one block per call, so the
// order of calls is the timeline. Constant levels show gain and mixing, ramps show position. Small
// tolerances allow for rounding in the sample conversions.
const AudioFormat STEREO16(2, 16, 44100);
const AudioFormat MONO16(1, 16, 44100);
constexpr int BLOCK = 2048;

std::vector<int16_t> mix16(AudioMixer& mixer, const AudioFormat& format, int frames = BLOCK) {
    // Filled with a non-zero byte, so that a sample the mixer fails to write shows up as noise
    // instead of passing for silence.
    Bytes out(static_cast<size_t>(frames) * format.frameBytes(), 0xAB);
    mixer.mix(format, out.data(), static_cast<int>(out.size()));
    return toSamples(out);
}

std::vector<int16_t> dc(int frames, int channels, int16_t value) {
    return std::vector<int16_t>(static_cast<size_t>(frames) * channels, value);
}

// Takes the track before the loop flag, unlike AudioMixer::play, so that tests can leave out the
// arguments that matter least. The defaults are one pass at full volume, normal pitch, no delay
// and no fades.
int play(AudioMixer& m, audio::AudioClip* clip, int track = 0, bool loop = false, int loopCount = 0,
         float volume = 1, float pitch = 1, float delay = 0, float fadeIn = 0, float fadeOut = 0) {
    return m.play(clip, loop, track, loopCount, volume, pitch, delay, fadeIn, fadeOut);
}

struct RunningMixer : ::testing::Test {
    // A mixer that is not running refuses play with -1, so the fixture starts it before each test
    // body.
    RunningMixer() { mixer.setRunning(true); }
    AudioMixer mixer;
};

// An index into interleaved samples, not frames; the vector's size means that no sample sounds,
// which is what silent relies on.
size_t firstNonZero(const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0) return i;
    return v.size();
}

bool silent(const std::vector<int16_t>& v) { return firstNonZero(v) == v.size(); }

}  // namespace

TEST_F(RunningMixer, TrackOperationsCheckTheTrack) {
    auto clip = rawClip16(dc(10, 1, 1), 1);
    struct Case {
        int track;
        std::function<void(int)> call;
    };
    // Tracks run from 0 to 7, so 8 and -1 are the nearest values outside; the message must name
    // the track that was passed in.
    const Case cases[] = {
        {8, [&](int t) { mixer.setTrackVolume(t, 0.5f); }},
        {-1, [&](int t) { mixer.getPlayingCount(t); }},
        {8, [&](int t) { mixer.getTrackVolume(t); }},
        {100, [&](int t) { mixer.setTrackLimit(t, 1); }},
        {-3, [&](int t) { play(mixer, clip.ptr(), t); }},
    };
    for (const Case& c : cases) {
        try {
            c.call(c.track);
            ADD_FAILURE() << "no exception for track " << c.track;
        } catch (const lang::Exception& e) {
            EXPECT_EQ("Track " + std::to_string(c.track) + " out of bounds! Range [0-7]", std::string(e.what()));
        }
    }
    // The highest valid track is accepted, which pins the upper bound from the inside.
    EXPECT_EQ(0, mixer.getPlayingCount(7));
}

TEST_F(RunningMixer, TrackVolumeIsClamped) {
    // NaN compares false with both bounds, so a plain pair of comparisons could let it through;
    // the expected result is 0, while infinity clamps to 1 like other large values.
    const std::pair<float, float> cases[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                             {std::numeric_limits<float>::infinity(), 1.0f}};
    for (auto c : cases) {
        mixer.setTrackVolume(2, c.first);
        EXPECT_EQ(c.second, mixer.getTrackVolume(2)) << c.first;
    }
    EXPECT_EQ(1.0f, mixer.getTrackVolume(3));
}

TEST_F(RunningMixer, TrackLimitCountsPausedButNotStoppedSounds) {
    auto clip = rawClip16(dc(10, 1, 1), 1);
    mixer.setTrackLimit(3, 2);
    int a = play(mixer, clip.ptr(), 3);
    int b = play(mixer, clip.ptr(), 3);
    mixer.pause(b);
    EXPECT_EQ(2, mixer.getPlayingCount(3));
    // One sounding and one paused sound already fill the limit of 2. After a is stopped the count
    // drops to 1 at once, without a block being mixed, and a new sound fits again.
    EXPECT_EQ(-1, play(mixer, clip.ptr(), 3));
    EXPECT_GE(play(mixer, clip.ptr(), 4), 0);  // other tracks are not limited
    mixer.stop(a);
    EXPECT_EQ(1, mixer.getPlayingCount(3));
    EXPECT_GE(play(mixer, clip.ptr(), 3), 0);
    // A limit of -1 lifts the restriction: b and the sound just started already make 2, yet one
    // more is accepted.
    mixer.setTrackLimit(3, -1);
    EXPECT_GE(play(mixer, clip.ptr(), 3), 0);
}

TEST(AudioMixer, PlayIsRefusedWhileStoppedAndForCompositeClips) {
    AudioMixer mixer;
    auto clip = rawClip16(dc(10, 1, 1), 1);
    EXPECT_EQ(-1, play(mixer, clip.ptr()));
    mixer.setRunning(true);
    lang::Ptr<audio::CompositeAudioClip> composite(new audio::CompositeAudioClip({clip}));
    EXPECT_EQ(-1, play(mixer, composite.ptr()));
    // The first accepted sound gets id 0, so the two refusals before it used up no id.
    EXPECT_EQ(0, play(mixer, clip.ptr()));
    mixer.setRunning(false);
    EXPECT_EQ(-1, play(mixer, clip.ptr()));
    EXPECT_TRUE(mixer.isPlaying(0));  // existing sounds are kept
}

TEST_F(RunningMixer, IdsCountFromZero) {
    auto clip = rawClip16(dc(10, 1, 1), 1);
    // Each sound goes to a different track here, so the ids come from one count shared by the
    // tracks.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(i, play(mixer, clip.ptr(), i % 8));
}

TEST_F(RunningMixer, PausedSoundsPlayUntilStopped) {
    auto clip = rawClip16(dc(10, 1, 1), 1);
    int id = play(mixer, clip.ptr());
    mixer.pause(id);
    EXPECT_TRUE(mixer.isPlaying(id));
    EXPECT_TRUE(mixer.isPlaying(clip.ptr()));
    mixer.stop(id);
    EXPECT_FALSE(mixer.isPlaying(id));  // before the next block
    EXPECT_FALSE(mixer.isPlaying(clip.ptr()));
    EXPECT_FALSE(mixer.isPlaying(12345));
}

TEST_F(RunningMixer, ControlByClipAndStopAll) {
    // Four blocks long, so neither clip can run out during the three blocks that are mixed before
    // stopAll.
    auto a = rawClip16(dc(BLOCK * 4, 1, 1000), 1);
    auto b = rawClip16(dc(BLOCK * 4, 1, 2000), 1);
    play(mixer, a.ptr());
    play(mixer, a.ptr());
    play(mixer, b.ptr());
    mixer.pause(a.ptr());
    // Both sounds of clip a are paused by the one call, leaving b's 2000. Resuming gives 1000 +
    // 1000 + 2000 = 4000, and stopping b leaves 2000 again.
    EXPECT_NEAR(2000, mix16(mixer, MONO16)[0], 1);
    mixer.resume(a.ptr());
    EXPECT_NEAR(4000, mix16(mixer, MONO16)[0], 1);
    mixer.stop(b.ptr());
    EXPECT_NEAR(2000, mix16(mixer, MONO16)[0], 1);
    mixer.stopAll();
    EXPECT_FALSE(mixer.isPlaying(a.ptr()));
    EXPECT_TRUE(silent(mix16(mixer, MONO16)));
}

TEST_F(RunningMixer, PausedSoundDoesNotAdvance) {
    std::vector<int16_t> ramp;
    // Starts at 1, so that the first sample differs from silence. Had the paused block consumed
    // the clip, the sample after resume would be 2049.
    for (int i = 0; i < 3 * BLOCK; ++i) ramp.push_back(static_cast<int16_t>(i + 1));
    auto clip = rawClip16(ramp, 1);
    int id = play(mixer, clip.ptr());
    mixer.pause(id);
    EXPECT_TRUE(silent(mix16(mixer, MONO16)));
    mixer.resume(id);
    EXPECT_EQ(1, mix16(mixer, MONO16)[0]);
}

TEST_F(RunningMixer, MonoClipSoundsOnBothChannels) {
    std::vector<int16_t> tone = sine(1000, 44100, BLOCK, 1, 0.9);
    auto clip = rawClip16(tone, 1);
    play(mixer, clip.ptr());
    std::vector<int16_t> out = mix16(mixer, STEREO16);
    for (int i = 0; i < BLOCK; ++i) {
        EXPECT_NEAR(tone[i], out[2 * i], 1) << i;
        EXPECT_NEAR(tone[i], out[2 * i + 1], 1) << i;
    }
}

TEST_F(RunningMixer, StereoClipIntoMonoGivesItsFirstChannel) {
    std::vector<int16_t> pcm;
    for (int i = 0; i < BLOCK; ++i) {
        // The left channel climbs to 2047 x 7 = 14329 while the right stays at -20000. Averaging
        // the two would give -10000 in frame 0 where 0 is expected, so a downmix cannot pass.
        pcm.push_back(static_cast<int16_t>(i * 7));
        pcm.push_back(-20000);
    }
    auto clip = rawClip16(pcm, 2);
    play(mixer, clip.ptr());
    std::vector<int16_t> out = mix16(mixer, MONO16);
    for (int i = 0; i < BLOCK; ++i) ASSERT_NEAR(i * 7, out[i], 1) << i;
}

TEST_F(RunningMixer, SumIsClippedToTheSampleRange) {
    auto up = rawClip16(dc(BLOCK, 2, 32767), 2);
    auto down = rawClip16(dc(BLOCK, 2, -32767), 2);
    play(mixer, up.ptr());
    play(mixer, up.ptr());
    std::vector<int16_t> out = mix16(mixer, STEREO16);
    // 32767 + 32767 = 65534 must stop at the top of the range; wrapping to 16 bits would give -2.
    EXPECT_EQ(dc(BLOCK, 2, 32767), out);
    mixer.stopAll();
    play(mixer, down.ptr());
    play(mixer, down.ptr());
    out = mix16(mixer, STEREO16);
    // The inputs are -32767 but the result is -32768: the sum is cut at the true lower end of the
    // range, not at the negative of the upper one.
    EXPECT_EQ(dc(BLOCK, 2, -32768), out);
}

TEST_F(RunningMixer, EightBitOutputAndClips) {
    // One byte a frame, so BLOCK serves both as frame count and as byte count. Unsigned 8-bit
    // samples are centred on 128, which is therefore silence.
    const AudioFormat mono8(1, 8, 22050);
    auto render8 = [&] {
        Bytes out(BLOCK, 0);
        mixer.mix(mono8, out.data(), BLOCK);
        return out;
    };
    EXPECT_EQ(Bytes(BLOCK, 128), render8());  // silence

    Bytes pcm8;
    // Runs through the 256 byte values eight times, so the round trip is checked for every
    // possible sample.
    for (int i = 0; i < BLOCK; ++i) pcm8.push_back(static_cast<uint8_t>(i % 256));
    AudioFormat clipFormat(1, 8, 22050);
    lang::Ptr<audio::AudioClip> clip8(new audio::AudioClip(pcm8.data(), BLOCK, &clipFormat));
    play(mixer, clip8.ptr());
    EXPECT_EQ(pcm8, render8());  // 8-bit through 8-bit is exact

    auto loud = rawClip16(dc(BLOCK, 1, 30000), 1);
    // The volume of 2 takes 30000 to 60000, beyond the 16-bit range, so the byte saturates at 255;
    // the negative clip saturates at 0.
    play(mixer, loud.ptr(), 0, false, 0, 2.0f);
    EXPECT_EQ(Bytes(BLOCK, 255), render8());
    auto quiet = rawClip16(dc(BLOCK, 1, -30000), 1);
    play(mixer, quiet.ptr(), 0, false, 0, 2.0f);
    EXPECT_EQ(Bytes(BLOCK, 0), render8());

    // An 8-bit clip that ends inside a block leaves silence after it, not -1.
    Bytes short8(100, 200);
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(short8.data(), 100, &clipFormat));
    play(mixer, clip.ptr());
    std::vector<int16_t> out = mix16(mixer, MONO16);
    // Byte 200 is 200 - 128 = 72 above the centre, and 72 / 127 of full scale is about 18577. The
    // clip's 100 frames fill exactly 100 output frames although its format says 22050 Hz and the
    // output 44100 Hz.
    EXPECT_NEAR(72.0 / 127 * 32767, out[99], 1);
    EXPECT_TRUE(silent(std::vector<int16_t>(out.begin() + 100, out.end())));
}

TEST_F(RunningMixer, VolumesMultiply) {
    auto clip = rawClip16(dc(BLOCK, 1, 16000), 1);
    mixer.setTrackVolume(5, 0.5f);
    mixer.setMasterVolume(2.0f);  // unclamped
    play(mixer, clip.ptr(), 5, false, 0, 0.5f);
    std::vector<int16_t> out = mix16(mixer, MONO16);
    // 16000 x 0.5 for the sound x 0.5 for the track x 2 for the master = 8000. A master volume
    // clamped to 1 would give 4000.
    EXPECT_NEAR(8000, out[0], 1);
    EXPECT_NEAR(8000, out[BLOCK - 1], 1);
}

TEST_F(RunningMixer, LoopingClipFillsWholeBlocks) {
    std::vector<int16_t> pcm;
    // Rises by 13 a sample, well above the tolerance of 1, so a loop that restarts one sample off
    // is caught.
    for (int i = 0; i < 500; ++i) pcm.push_back(static_cast<int16_t>(i * 13 - 3000));
    auto clip = rawClip16(pcm, 2);  // 1,000 bytes: 250 stereo frames
    ASSERT_EQ(1000u, clip->getDataSize());
    play(mixer, clip.ptr(), 0, true);
    for (int block = 0; block < 3; ++block) {
        std::vector<int16_t> out = mix16(mixer, STEREO16);  // 8,192 bytes
        for (int k = 0; k < BLOCK * 2; ++k) {
            // A block holds 4096 samples and 4096 % 500 = 96, so the second block must begin at
            // clip sample 96 and the third at 192. The clip wraps inside blocks, and its position
            // has to carry over between them.
            int sample = (block * BLOCK * 2 + k) % 500;
            ASSERT_NEAR(pcm[sample], out[k], 1) << "block " << block << " sample " << k;
        }
    }
}

TEST_F(RunningMixer, RepeatCountPlaysAgainAfterASilentBlock) {
    auto clip = rawClip16(dc(250, 2, 5000), 2);
    // A repeat count of 1 without the loop flag means two passes in all. Each pass sounds for 250
    // frames, or samples 0 to 499, and leaves the rest of its block silent.
    int id = play(mixer, clip.ptr(), 0, false, 1);
    auto first = mix16(mixer, STEREO16);
    EXPECT_NEAR(5000, first[0], 1);
    EXPECT_NEAR(5000, first[499], 1);
    EXPECT_EQ(0, first[500]);
    EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
    auto again = mix16(mixer, STEREO16);
    EXPECT_NEAR(5000, again[0], 1);
    EXPECT_EQ(0, again[500]);
    // The second pass has run out of samples, but the sound still counts as playing until one more
    // block, a silent one, has been mixed.
    EXPECT_TRUE(mixer.isPlaying(id));
    EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
    EXPECT_FALSE(mixer.isPlaying(id));
}

TEST_F(RunningMixer, DelayedStartInsideTheThirdBlock) {
    auto clip = rawClip16(dc(4 * BLOCK, 2, 7000), 2);
    // 0.1 s x 44100 = 4410 frames, which is two whole blocks of 2048 and 314 frames of the third.
    play(mixer, clip.ptr(), 0, false, 0, 1, 1, 0.1f);
    EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
    EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
    std::vector<int16_t> rest;
    // Six blocks give 12288 frames, enough for the remaining delay of about 314 and the clip's
    // 8192.
    for (int b = 0; b < 6; ++b) {
        auto out = mix16(mixer, STEREO16);
        rest.insert(rest.end(), out.begin(), out.end());
    }
    size_t start = firstNonZero(rest) / 2;  // 4410 - 2 x 2048 frames of delay remain
    EXPECT_GE(start, 313u);
    EXPECT_LE(start, 314u);
    // Nothing of the clip is skipped or repeated: it sounds for its whole length.
    size_t heard = 0;
    // Counts samples, not frames, so the expected total is 8192 frames x 2 channels = 16384.
    for (int16_t s : rest) heard += std::abs(s - 7000) <= 1;
    EXPECT_EQ(static_cast<size_t>(4 * BLOCK * 2), heard);
    EXPECT_FALSE(mixer.isPlaying(clip.ptr()));
}

TEST_F(RunningMixer, PitchKeepsTheLevelAndScalesTheDuration) {
    const int clipFrames = 3000;
    for (float pitch : {0.5f, 1.37f, 2.0f, 0.8f}) {
        SCOPED_TRACE(pitch);
        mixer.stopAll();
        auto clip = rawClip16(dc(clipFrames, 1, 10000), 1);
        play(mixer, clip.ptr(), 0, false, 0, 1, pitch);
        std::vector<int16_t> all;
        // Four blocks are 8192 frames; the slowest pitch, 0.5, needs 3000 / 0.5 = 6000, so every
        // case plays to its end.
        for (int b = 0; b < 4; ++b) {
            auto out = mix16(mixer, MONO16);
            all.insert(all.end(), out.begin(), out.end());
        }
        size_t heard = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == 0) continue;
            ++heard;
            // Interior frames (not the last one, which is partly past the clip's end).
            if (i + 1 < all.size() && all[i + 1] != 0) {
                ASSERT_NEAR(10000, all[i], 2) << "frame " << i;
            }
        }
        // Pitch 2 should sound for about 1500 frames and 1.37 for about 2190. The tolerance of 2
        // covers the partly filled frame at the end.
        EXPECT_NEAR(clipFrames / pitch, static_cast<double>(heard), 2.0);
    }
}

TEST_F(RunningMixer, FadesRampFromAndToSilence) {
    const int frames = 4 * BLOCK;
    auto clip = rawClip16(dc(frames, 1, 20000), 1);
    // 1024 frames expressed in seconds, since play takes fade times in seconds.
    const float fade = 1024.0f / 44100;  // half a block
    play(mixer, clip.ptr(), 0, false, 0, 1, 1, 0, fade, fade);
    std::vector<int16_t> all;
    for (int b = 0; b < 4; ++b) {
        auto out = mix16(mixer, MONO16);
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_LT(all[0], 100);
    // 512 of 1024 frames into the fade is half the level. The same holds 512 frames before the
    // end, while at 1030 before the end the fade-out has not begun.
    EXPECT_NEAR(10000, all[512], 30);
    EXPECT_NEAR(20000, all[2048], 1);
    EXPECT_NEAR(20000, all[frames - 1030], 30);
    EXPECT_NEAR(10000, all[frames - 512], 30);
    EXPECT_LT(all[frames - 1], 100);
    // The single points above could hide a jump between them, so both ramps are also checked frame
    // by frame for never turning back.
    for (int i = 1; i < 1024; ++i) ASSERT_GE(all[i], all[i - 1]);
    for (int i = frames - 1023; i < frames; ++i) ASSERT_LE(all[i], all[i - 1]);
    for (int16_t s : all) ASSERT_GE(s, 0);  // never inverted
}

TEST_F(RunningMixer, LoopingEmptyClipStops) {
    // The data chunk has no bytes. A loop that restarted the clip until the block was full would
    // never end here, so mix returning at all is part of the test.
    auto empty = clipOf(riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", {}}}), audio::AudioReader::FORMAT_WAV);
    int looping = play(mixer, empty.ptr(), 0, true);
    int counted = play(mixer, empty.ptr(), 1, true, 3);
    EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
    EXPECT_FALSE(mixer.isPlaying(looping));
    EXPECT_FALSE(mixer.isPlaying(counted));
}

TEST_F(RunningMixer, FailingClipStopsOnlyItsSound) {
    lang::Ptr<FailingClip> bad(new FailingClip());
    auto good = rawClip16(dc(4 * BLOCK, 2, 3000), 2);
    int badId = play(mixer, bad.ptr());
    int goodId = play(mixer, good.ptr());
    // The good clip gives 3000, so the failing one supplies 1000 on its first read, before it
    // starts to fail.
    EXPECT_NEAR(4000, mix16(mixer, STEREO16)[0], 1);  // both play the first block
    std::vector<int16_t> out;
    // The inner handler saves the block before rethrowing: the test needs both the exception and
    // what mix had written by the time it threw.
    EXPECT_THROW(
        {
            Bytes raw(BLOCK * 4);
            try {
                mixer.mix(STEREO16, raw.data(), static_cast<int>(raw.size()));
            } catch (...) {
                out = toSamples(raw);
                throw;
            }
        },
        io::IOException);
    EXPECT_EQ(dc(BLOCK, 2, 3000), out);  // the block was completed without it
    EXPECT_FALSE(mixer.isPlaying(badId));
    EXPECT_TRUE(mixer.isPlaying(goodId));
    EXPECT_NO_THROW(mix16(mixer, STEREO16));
    // One read in the first block and the failing one in the second; the third block did not touch
    // the clip again.
    EXPECT_EQ(2, bad->reads);
}

TEST_F(RunningMixer, OddFormatsRenderNothing) {
    auto clip = rawClip16(dc(BLOCK, 1, 1000), 1);
    play(mixer, clip.ptr());
    Bytes out(100, 0x77);
    // A 24-bit output, an output without channels and an empty buffer each leave the bytes
    // untouched, and the sound is neither stopped nor failed by them.
    mixer.mix(AudioFormat(2, 24, 44100), out.data(), 100);  // left as it was
    EXPECT_EQ(Bytes(100, 0x77), out);
    mixer.mix(AudioFormat(0, 16, 44100), out.data(), 100);
    mixer.mix(STEREO16, out.data(), 0);
    EXPECT_EQ(Bytes(100, 0x77), out);
    EXPECT_TRUE(mixer.isPlaying(clip.ptr()));
}

TEST_F(RunningMixer, ClipsThatCannotSoundAreStopped) {
    // Each header has one unusable value: 24 bits a sample, 100 channels, then no channels. The
    // files still open as clips, so it falls to the mixer to give them up, and the loop flag must
    // not keep them alive.
    const Bytes files[] = {
        riff({{"fmt ", fmtBody(1, 2, 44100, 24)}, {"data", Bytes(600, 1)}}),
        riff({{"fmt ", fmtBody(1, 100, 44100, 16)}, {"data", Bytes(800, 1)}}),
        riff({{"fmt ", fmtBody(1, 0, 44100, 16)}, {"data", Bytes(800, 1)}}),
    };
    for (const Bytes& file : files) {
        auto clip = clipOf(file, audio::AudioReader::FORMAT_WAV);
        int id = play(mixer, clip.ptr(), 0, true);
        EXPECT_TRUE(silent(mix16(mixer, STEREO16)));
        EXPECT_FALSE(mixer.isPlaying(id));
    }
}

TEST_F(RunningMixer, PitchAndDelayOutOfRangeAreSafe) {
    auto clip = rawClip16(dc(BLOCK, 1, 1000), 1);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    play(mixer, clip.ptr(), 0, false, 0, 1, inf);      // limited to 64: the clip passes in 32 frames
    play(mixer, clip.ptr(), 1, false, 0, 1, nan);      // the same
    int still = play(mixer, clip.ptr(), 2, false, 0, 1, 0.0f);  // never advances: silent
    play(mixer, clip.ptr(), 3, false, 0, 1, 1, nan);   // no delay
    play(mixer, clip.ptr(), 4, false, 0, 1, 1, -5.0f); // no delay
    play(mixer, clip.ptr(), 5, false, 0, nan);         // silent, and does not spoil the sum
    std::vector<int16_t> out = mix16(mixer, MONO16);
    // Six sounds are started and four are heard at first: the two with limited pitch and the two
    // whose delay is ignored, 1000 each. At pitch 64 the 2048 frames last 2048 / 64 = 32 output
    // frames, so from frame 32 on 2000 remains.
    EXPECT_NEAR(4000, out[0], 4);
    EXPECT_NEAR(4000, out[31], 4);
    EXPECT_NEAR(2000, out[32], 2);
    EXPECT_NEAR(2000, out[BLOCK - 1], 2);
    // At pitch 0 the clip never reaches its end, so the sound stays until someone stops it.
    EXPECT_TRUE(mixer.isPlaying(still));
}

TEST_F(RunningMixer, WideClipGivesItsFirstChannelsAtAnyPitch) {
    // Each channel has its own constant level, so a step through the clip by the output's 2
    // channels instead of its own 4 would bring 9000 or 12000 into the result. Four blocks of
    // frames also cover the 2806 or so that one block at 1.37 consumes.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 4 * BLOCK; ++i)
        for (int16_t v : {3000, 6000, 9000, 12000}) pcm.push_back(v);
    for (float pitch : {1.0f, 1.37f}) {
        SCOPED_TRACE(pitch);
        mixer.stopAll();
        auto clip = rawClip16(pcm, 4);
        play(mixer, clip.ptr(), 0, false, 0, 1, pitch);
        std::vector<int16_t> out = mix16(mixer, STEREO16);
        for (int j = 0; j < BLOCK; ++j) {
            ASSERT_NEAR(3000, out[2 * j], 2) << j;
            ASSERT_NEAR(6000, out[2 * j + 1], 2) << j;
        }
    }
}

TEST_F(RunningMixer, PitchOneTakesSourceFramesOneByOneAfterTheDelay) {
    // 1/128 s is exact in float: 44100 / 128 = 344.53 gives 344 frames of delay.
    const int clipFrames = 4000, delayFrames = 344;
    std::vector<int16_t> pcm;
    for (int i = 0; i < clipFrames; ++i) {
        // The channels run in opposite directions by 7 and 9 a frame. With a tolerance of 1, a
        // shift by a single frame fails, and so do swapped channels.
        pcm.push_back(static_cast<int16_t>(7 * i - 14000));
        pcm.push_back(static_cast<int16_t>(20000 - 9 * i));
    }
    auto clip = rawClip16(pcm, 2);
    play(mixer, clip.ptr(), 0, false, 0, 1, 1, 1.0f / 128);
    std::vector<int16_t> all;
    for (int b = 0; b < 3; ++b) {
        auto out = mix16(mixer, STEREO16);
        all.insert(all.end(), out.begin(), out.end());
    }
    for (int j = 0; j < 3 * BLOCK; ++j) {
        // Output frame 344 takes source frame 0 and frame 4343 the last one, 3999; the frames
        // before and after must be silent.
        const int i = j - delayFrames;
        const bool sounding = i >= 0 && i < clipFrames;
        ASSERT_NEAR(sounding ? 7 * i - 14000 : 0, all[2 * j], 1) << "frame " << j;
        ASSERT_NEAR(sounding ? 20000 - 9 * i : 0, all[2 * j + 1], 1) << "frame " << j;
    }
}

TEST_F(RunningMixer, FractionalPitchAveragesTheSourceFramesAnOutputFrameCovers) {
    // Source frame i holds 3 i. Output frame j covers source frames
    // [j x pitch, (j + 1) x pitch), each weighted by its overlap, divided by pitch.
    struct Case {
        float pitch;
        std::function<double(int)> expected;
    };
    // For pitch 1.5 the first two outputs are (0 + 0.5 x 3) / 1.5 = 1 and (0.5 x 3 + 6) / 1.5 = 5.
    // Picking the nearest source frame would give multiples of 3 instead.
    const Case cases[] = {
        {0.5f, [](int j) { return 3.0 * (j / 2); }},                          // every frame twice
        {2.0f, [](int j) { return (3.0 * (2 * j) + 3.0 * (2 * j + 1)) / 2; }},  // pairs
        // j = 2m covers 3m whole and half of 3m + 1; j = 2m + 1 the other half and 3m + 2.
        {1.5f, [](int j) {
             const int m = j / 2;
             return j % 2 == 0 ? (3.0 * 3 * m + 0.5 * 3 * (3 * m + 1)) / 1.5
                               : (0.5 * 3 * (3 * m + 1) + 3.0 * (3 * m + 2)) / 1.5;
         }},
    };
    std::vector<int16_t> ramp;
    // The last value is 3 x 8191 = 24573, still within 16 bits. At pitch 2 the two blocks use up
    // exactly these 8192 frames.
    for (int i = 0; i < 4 * BLOCK; ++i) ramp.push_back(static_cast<int16_t>(3 * i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        mixer.stopAll();
        auto clip = rawClip16(ramp, 1);
        play(mixer, clip.ptr(), 0, false, 0, 1, c.pitch);
        for (int b = 0; b < 2; ++b) {  // continuous across the block boundary
            auto out = mix16(mixer, MONO16);
            for (int k = 0; k < BLOCK; ++k) {
                const int j = b * BLOCK + k;
                ASSERT_NEAR(c.expected(j), out[k], 1) << "frame " << j;
            }
        }
    }
}

TEST_F(RunningMixer, FadeGainFollowsTheTimeIntoAndLeftOfTheClip) {
    const double level = 20000;
    struct Case {
        const char* name;
        int clipFrames;
        bool loop;
        float pitch, fadeIn, fadeOut;
        std::function<double(int)> gain;  // of output frame j
    };
    // The gain functions restate the expected fades in output frames. At pitch 2, frame 512
    // averages source gains 1024 / 2048 and 1025 / 2048, which is 2049 / 4096. In the loop case
    // frame 1024 starts a new pass, so the gain falls back to 0 and climbs again over 256 frames.
    const Case cases[] = {
        {"in and out", 4 * BLOCK, false, 1.0f, 1024.0f / 44100, 1024.0f / 44100,
         [](int j) { return std::min(1.0, j / 1024.0) * std::min(1.0, (4 * BLOCK - j) / 1024.0); }},
        // Output frame j averages source frames 2j and 2j + 1, whose fade-in gains
        // are their times in output seconds over the fade: i / 2048.
        {"in at pitch 2", 4 * BLOCK, false, 2.0f, 1024.0f / 44100, 0.0f,
         [](int j) { return std::min(1.0, (4.0 * j + 1) / 4096); }},
        {"in on every pass of a loop", 1024, true, 1.0f, 256.0f / 44100, 0.0f,
         [](int j) { return std::min(1.0, (j % 1024) / 256.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mixer.stopAll();
        auto clip = rawClip16(dc(c.clipFrames, 1, 20000), 1);
        play(mixer, clip.ptr(), 0, c.loop, 0, 1, c.pitch, 0, c.fadeIn, c.fadeOut);
        // A loop has no end of its own, so three blocks are taken, six passes of 1024 frames. The
        // others are compared over their whole length, 8192 / 2 = 4096 frames at pitch 2.
        const int outFrames = c.loop ? 3 * BLOCK : static_cast<int>(c.clipFrames / c.pitch);
        std::vector<int16_t> all;
        while (static_cast<int>(all.size()) < outFrames) {
            auto out = mix16(mixer, MONO16);
            all.insert(all.end(), out.begin(), out.end());
        }
        for (int j = 0; j < outFrames; ++j) ASSERT_NEAR(level * c.gain(j), all[j], 2) << "frame " << j;
    }
}

// Clips, their cursors, and composite clips across the boundaries of their parts.
#include <gtest/gtest.h>

#include <audio/AudioClip.h>
#include <audio/CompositeAudioClip.h>

#include "TestSupport.h"

using namespace audiotest;
using audio::AudioClip;
using audio::AudioClipCursor;
using audio::CompositeAudioClip;

namespace {

// Checks clips by reading known sample ramps back through cursors. A ramp makes position visible:
// a skipped, repeated or misplaced sample changes the values. Tests build a clip from WAV, raw or
// Ogg data, read it in pieces with readSamples, and compare samples, byte counts and the cursor's
// state. Sizes and positions are in bytes, two to a 16-bit sample.
std::vector<int16_t> ramp(int from, int count) {
    std::vector<int16_t> v;
    for (int i = 0; i < count; ++i) v.push_back(static_cast<int16_t>(from + i));
    return v;
}

std::vector<int16_t> readSamples(AudioClip& clip, AudioClipCursor& cursor, int bytes, int* got = nullptr) {
    Bytes buf(bytes);
    int n = clip.read(buf.data(), bytes, &cursor);
    if (got) *got = n;
    // Trimmed to the bytes really read, so comparing the result with a ramp also checks the length
    // of the read.
    buf.resize(n);
    return toSamples(buf);
}

}  // namespace

TEST(AudioClip, ReportsItsReadersFormat) {
    auto clip = clipOf(wav16(ramp(0, 8), 1, 22050), audio::AudioReader::FORMAT_WAV);
    EXPECT_FALSE(clip->isComposite());
    EXPECT_EQ(1u, clip->getFormatTag());
    EXPECT_EQ(1u, clip->getChannels());
    EXPECT_EQ(22050u, clip->getSamplesPerSecond());
    // 22050 frames a second x 2 bytes a frame.
    EXPECT_EQ(44100u, clip->getAverageBytesPerSecond());
    EXPECT_EQ(2u, clip->getBlockAlign());
    EXPECT_EQ(16u, clip->getBitsPerSample());
    EXPECT_EQ(16u, clip->getDataSize());
}

TEST(AudioClip, MemoryClipCopiesItsBytes) {
    Bytes pcm = pcm16(ramp(10, 4));
    audio::AudioFormat format(1, 16, 8000);
    AudioClip clip(pcm.data(), static_cast<int>(pcm.size()), &format);
    // Wipes the source after construction: a clip that had kept the pointer would now read zeros
    // instead of the ramp.
    pcm.assign(pcm.size(), 0);
    AudioClipCursor cursor;
    EXPECT_EQ(ramp(10, 4), readSamples(clip, cursor, 64));
    EXPECT_EQ(8u, clip.getDataSize());
    EXPECT_EQ(8000u, clip.getSamplesPerSecond());
}

TEST(AudioClip, CursorsReadIndependently) {
    auto clip = clipOf(wav16(ramp(0, 12), 1, 44100), audio::AudioReader::FORMAT_WAV);
    AudioClipCursor a, b;
    EXPECT_EQ(ramp(0, 3), readSamples(*clip, a, 6));
    EXPECT_EQ(ramp(0, 2), readSamples(*clip, b, 4));
    EXPECT_EQ(ramp(3, 3), readSamples(*clip, a, 6));
    EXPECT_EQ(ramp(2, 2), readSamples(*clip, b, 4));
    // Two reads of 6 bytes through a, two of 4 through b; neither moved the other's position.
    EXPECT_EQ(12u, a.position);
    EXPECT_EQ(8u, b.position);
    int got = -1;
    // Asks for 100 bytes with 24 - 12 = 12 left, so the read comes back short; the next one gives
    // 0 and leaves the position at 24.
    EXPECT_EQ(ramp(6, 6), readSamples(*clip, a, 100, &got));
    EXPECT_EQ(12, got);
    readSamples(*clip, a, 100, &got);
    EXPECT_EQ(0, got);
    EXPECT_EQ(24u, a.position);
}

TEST(CompositeAudioClip, ReadsPartsInTurnWithAShortReadAtEachBoundary) {
    auto first = rawClip16(ramp(0, 3), 1);
    auto second = rawClip16(ramp(100, 4), 1);
    CompositeAudioClip clip({first, second});
    EXPECT_TRUE(clip.isComposite());
    EXPECT_EQ(14u, clip.getDataSize());
    AudioClipCursor cursor;
    int got = 0;
    EXPECT_EQ(ramp(0, 2), readSamples(clip, cursor, 4, &got));
    // The first part holds 6 bytes and 4 are gone, so 2 come back although 8 were asked for. The
    // read does not run on into the second part, but the cursor already points at its start.
    EXPECT_EQ(ramp(2, 1), readSamples(clip, cursor, 8, &got));  // the first part ends
    EXPECT_EQ(2, got);
    EXPECT_EQ(1u, cursor.part);
    EXPECT_EQ(0u, cursor.position);
    EXPECT_EQ(ramp(100, 4), readSamples(clip, cursor, 8, &got));
    EXPECT_EQ(8, got);
    readSamples(clip, cursor, 8, &got);
    EXPECT_EQ(0, got);
    EXPECT_EQ(1u, cursor.part);  // stays on the last part
    readSamples(clip, cursor, 8, &got);
    EXPECT_EQ(0, got);
}

TEST(CompositeAudioClip, FormatIsTheFirstParts) {
    auto mono = rawClip16(ramp(0, 3), 1, 22050);
    auto stereo = rawClip16(ramp(0, 4), 2, 44100);
    CompositeAudioClip clip({mono, stereo});
    EXPECT_EQ(1u, clip.getChannels());
    EXPECT_EQ(22050u, clip.getSamplesPerSecond());
    EXPECT_EQ(2u, clip.getBlockAlign());
    EXPECT_EQ(16u, clip.getBitsPerSample());
    EXPECT_EQ(1u, clip.getFormatTag());
    // 22050 x 2 from the mono part; the stereo part's own value would be 44100 x 4 = 176400.
    EXPECT_EQ(44100u, clip.getAverageBytesPerSecond());
}

TEST(CompositeAudioClip, SizeIsUnknownWhenAPartsIs) {
    auto wav = rawClip16(ramp(0, 3), 1);
    auto ogg = clipOf(makeOgg(sine(440, 8000, 800, 1, 0.5), 1, 8000), audio::AudioReader::FORMAT_OGG);
    // Both orders are tried, so an unknown size must win whether it comes before or after a known
    // one.
    EXPECT_EQ(audio::AudioReader::UNKNOWN_SIZE, CompositeAudioClip({wav, ogg}).getDataSize());
    EXPECT_EQ(audio::AudioReader::UNKNOWN_SIZE, CompositeAudioClip({ogg, wav}).getDataSize());
}

TEST(CompositeAudioClip, WithoutPartsIsEmpty) {
    CompositeAudioClip clip({});
    AudioClipCursor cursor;
    int got = -1;
    readSamples(clip, cursor, 8, &got);
    EXPECT_EQ(0, got);
    EXPECT_EQ(0u, clip.getDataSize());
    EXPECT_EQ(0u, clip.getChannels());
    EXPECT_TRUE(clip.isComposite());
}

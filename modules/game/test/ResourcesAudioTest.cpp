// The registry's sound over the null OpenAL driver (set for every test program).
#include <cstring>

#include <audio/AudioClip.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <game/detail/DecodeAll.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>

#include "AudioFixtures.h"
#include "GameTestSupport.h"

using namespace gametest;
using game::Resources;

namespace {

// Checks how the registry creates, plays, replaces and releases sounds, using a null driver and a
// recording context. SetUp writes the sound files into a temporary bundle and points the registry
// at their folder. No audio output exists until a test calls startOutput(), because part of the
// tests is about what happens without one. Clips are addressed by name, and playing sounds also by
// the id that playAudio returns. The last test stands apart from the fixture and drives the
// decoding loop with a made-up reader.
class ResourcesAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One second of mono 16-bit sound: 44100 samples of 2 bytes, or 88200 bytes of PCM, the
        // size that later tests expect.
        bundle.write("snd/beep.wav", wav16(std::vector<int16_t>(44100, 1000), 1, 44100));
        bundle.write("snd/bad.wav", "RIFF\x10\0\0\0WAVEfmt \xff\xff\xff\x7f");
        res->setPath("snd");
    }
    std::string error(const std::function<void()>& f) { return iotest::errorOf<lang::Exception>(f); }
    // A failed ASSERT leaves this helper but not the test that called it, so the test's own checks
    // still run afterwards.
    void startOutput() {
        ASSERT_NE(res->createAudioOutput(audio::AudioFormat(2, 16, 44100)), nullptr);
        res->startAudioOutput();
    }

    Bundle bundle;
    lang::Ptr<RecordingContext> context = new RecordingContext;
    // Declared after the context because its initialiser uses it. Members are destroyed in
    // reverse, so the registry also goes first.
    lang::Ptr<Resources> res = new Resources(context.ptr());
};

TEST_F(ResourcesAudioTest, OperationsThatNeedAnOutputThrowWithoutOne) {
    // Loading a clip needs no output, so the calls below fail for the missing output and not for a
    // missing clip.
    res->createAudio("beep.wav", "beep", false);
    // The first case plays an unknown name and still expects the message about the output: that
    // check has to come before the name is looked up.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Trying to play audio clip but no audio output has been created",
         [&] { res->playAudio("unknown", false, 0, 1.f, 1.f, 0.f, 0.f, 0.f); }},
        {"Trying to stop audio clip but no audio output has been created", [&] { res->stopAudio("beep"); }},
        {"Trying to stop audio clip but no audio output has been created", [&] { res->stopAudio(3); }},
        {"Trying to pause audio clip but no audio output has been created", [&] { res->pauseAudio("beep"); }},
        {"Trying to pause audio clip but no audio output has been created", [&] { res->pauseAudio(3); }},
        {"Trying to resume audio clip but no audio output has been created", [&] { res->resumeAudio("beep"); }},
        {"Trying to resume audio clip but no audio output has been created", [&] { res->resumeAudio(3); }},
        {"Trying to stop all audio clips but no audio output has been created", [&] { res->stopAllAudio(); }},
        {"Trying to start audio output but no audio output has been created", [&] { res->startAudioOutput(); }},
        {"Trying to start audio input but no audio input has been created", [&] { res->startAudioInput(); }},
        {"Trying to set track volume but no audio output has been created", [&] { res->setTrackVolume(0, 1.f); }},
        {"Trying to get track volume but no audio output has been created", [&] { res->getTrackVolume(0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.second), c.first);
    // The silent ones.
    EXPECT_FALSE(res->isAudioPlaying("beep"));
    EXPECT_FALSE(res->isAudioPlaying(0));
    res->setMasterVolume(0.5f);
    // Without an output there is nowhere to keep the volume: the 0.5 just set is dropped and 0 is
    // read back.
    EXPECT_EQ(res->getMasterVolume(), 0.f);
    res->stopAudioOutput();
    res->stopAudioInput();
    res->releaseAudio("beep");
    EXPECT_EQ(res->getAudio("beep"), nullptr);
}

TEST_F(ResourcesAudioTest, AnOutputThatFailsToOpenIsNullAndNotAnError) {
    // Opening a seven-channel output fails here, which is reported as null and not by an
    // exception. The requested format is remembered all the same, as the check of getAudioFormat
    // shows.
    EXPECT_EQ(res->createAudioOutput(audio::AudioFormat(7, 16, 44100)), nullptr);
    EXPECT_EQ(res->getAudioOutput(), nullptr);
    EXPECT_EQ(res->getAudioFormat(), audio::AudioFormat(7, 16, 44100));
    // Input is independent of output and can be created and started after the output has failed.
    ASSERT_NE(res->createAudioInput(audio::AudioFormat(1, 16, 8000)), nullptr);
    EXPECT_TRUE(res->startAudioInput());
}

TEST_F(ResourcesAudioTest, ClipsPlayByNameAndByIdAndAReplacedClipStops) {
    startOutput();
    // With an output present, an unknown name gives -1 and no exception; real ids start at 0.
    EXPECT_EQ(res->playAudio("unknown", false, 0, 1.f, 1.f, 0.f, 0.f, 0.f), -1);
    res->createAudio("beep.wav", "beep", true);
    // Started as a loop, so that the one-second clip cannot end by itself and the later checks of
    // isAudioPlaying depend on the calls alone.
    const int id = res->playAudio("beep", true, 0, 1.f, 1.f, 0.f, 0.f, 0.f);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(res->isAudioPlaying(id));
    EXPECT_TRUE(res->isAudioPlaying("beep"));
    // Paused by name and resumed by id: both must reach the same sound.
    res->pauseAudio("beep");
    res->resumeAudio(id);
    EXPECT_TRUE(res->isAudioPlaying(id));
    // Registers a new clip under a name that is in use. The sound of the old clip must stop, since
    // the registry lets go of the clip it was playing.
    res->createAudio("beep.wav", "beep", false);
    EXPECT_FALSE(res->isAudioPlaying(id)) << "the first clip's sound stops";
    const int again = res->playAudio("beep", true, 1, 1.f, 1.f, 0.f, 0.f, 0.f);
    res->releaseAudio("beep");
    EXPECT_FALSE(res->isAudioPlaying(again));
    EXPECT_FALSE(res->isAudioPlaying("beep"));
    res->setTrackVolume(2, 0.25f);
    EXPECT_EQ(res->getTrackVolume(2), 0.25f);
    // Tracks run from 0 to 7, so 8 is the first number refused.
    EXPECT_EQ(error([&] { res->setTrackVolume(8, 1.f); }), "Track 8 out of bounds! Range [0-7]");
    res->setMasterVolume(0.5f);
    EXPECT_EQ(res->getMasterVolume(), 0.5f);
}

TEST_F(ResourcesAudioTest, ClipsDecodedIntoMemoryHoldTheWholeSound) {
    audio::AudioClip* clip = res->createAudio("beep.wav", "beep", false);
    ASSERT_NE(clip, nullptr);
    // 44100 samples of 2 bytes each, without the header of the file.
    EXPECT_EQ(clip->getDataSize(), 88200u);
    EXPECT_EQ(clip->getChannels(), 1u);
    EXPECT_EQ(res->getAudio("beep"), clip);
    // The same clip may appear twice in one composite.
    std::vector<lang::Ptr<audio::AudioClip>> parts{clip, clip};
    audio::AudioClip* both = res->createCompositeAudio("both", parts);
    EXPECT_TRUE(both->isComposite());
}

TEST_F(ResourcesAudioTest, QueuedAudioIsStreamedFromItsFile) {
    // A clip decoded into memory reads its PCM from the first byte; a streamed WAV
    // clip from past the file's header.
    const audio::AudioClip* inMemory = res->createAudio("beep.wav", "inMemory", false);
    EXPECT_EQ(inMemory->getReader()->getDataStart(), 0u);
    res->queueAudio("beep.wav", "queued");
    // The queued clip is fetched by name after this call, which does the loading.
    res->loadAllQueued();
    const audio::AudioClip* queued = res->getAudio("queued");
    ASSERT_NE(queued, nullptr);
    // A plain WAV header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
    // the head of the data chunk. The data size leaves them out and stays at 88200.
    EXPECT_EQ(queued->getReader()->getDataStart(), 44u);
    EXPECT_EQ(queued->getDataSize(), 88200u);
}

TEST_F(ResourcesAudioTest, ADamagedClipThrowsAndTheHeldClipStays) {
    audio::AudioClip* held = res->createAudio("beep.wav", "beep", false);
    // Both ways of loading must fail before the entry for "beep" is replaced. Comparing pointers
    // shows that the registry still holds the very clip created first.
    for (bool streamed : {false, true}) {
        EXPECT_ANY_THROW(res->createAudio("bad.wav", "beep", streamed)) << streamed;
        EXPECT_ANY_THROW(res->createAudio("missing.wav", "beep", streamed)) << streamed;
        EXPECT_EQ(res->getAudio("beep"), held);
    }
}

// With a size of -1 the data is fetched in steps of 4096 bytes, and a read that returns less ends
// the loop. A total of 5000 takes reads of 4096 and 904; 8192 needs a third read returning 0,
// because two full ones do not show that the end is reached.
TEST(DecodeAllTest, UnknownSizesReadInStepsUntilAShortRead) {
    struct Case {
        size_t total;
        std::vector<int> reads;
    } cases[] = {{8192, {4096, 4096, 0}}, {5000, {4096, 904}}, {0, {0}}, {4095, {4095}}};
    for (const Case& c : cases) {
        std::vector<int> reads;
        std::vector<int> offsets;
        const std::vector<uint8_t> data = game::detail::decodeAll(-1, [&](void* out, int offset, int size) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), c.total - offset));
            // Fills each step with its own number, 1 for offset 0 and 2 for offset 4096. The check
            // of every byte below then finds a step that was lost, swapped or written to the wrong
            // place.
            std::memset(out, offset / 4096 + 1, static_cast<size_t>(n));
            reads.push_back(n);
            offsets.push_back(offset);
            return n;
        });
        EXPECT_EQ(reads, c.reads) << c.total;
        ASSERT_EQ(data.size(), c.total);
        for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], i / 4096 + 1) << c.total;
    }
    int calls = 0;
    // With a known size one read for all 10 bytes is enough, and no further read is made to look
    // for the end.
    const std::vector<uint8_t> known = game::detail::decodeAll(10, [&](void*, int offset, int size) {
        ++calls;
        EXPECT_EQ(offset, 0);
        return size;
    });
    EXPECT_EQ(known.size(), 10u);
    EXPECT_EQ(calls, 1);
}

}  // namespace

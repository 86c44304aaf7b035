// The OpenAL output: format checks, buffer sizes, start/stop, master volume, the
// audio session's interruptions, and the feeding thread rendering through a
// loopback device (which plays only as fast as the test renders).
#include <gtest/gtest.h>

#include <AL/al.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <AudioSession.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <audio/detail/AudioOutputImpl.h>
#include <audio/detail/ZelAudioPlayerDelegate.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>
#include <lang/Thread.h>

#include "TestSupport.h"

using namespace audiotest;
using audio::AudioFormat;
using audio::AudioOutput;
using audio::AudioOutputImpl;

namespace {

constexpr int WAIT_MS = 10000;  // bound for waits on the feeding thread
// 2048 frames of two 16-bit samples take 8192 bytes, the size bufferSizeFor gives for 44100 Hz
// stereo, so rendering FRAMES plays one queued buffer of that format.
constexpr int FRAMES = 2048;    // one buffer at 2 channels, 16 bits

// The message of the lang::Exception that make throws, or "no exception".
std::string refusal(const std::function<void()>& make) { return iotest::errorOf<lang::Exception>(make); }

// Installs itself as the device opener for as long as it lives and puts the previous opener back
// in its destructor, so such openers must be destroyed in the reverse order of their creation. The
// null device is what makes the AudioOutput constructor throw.
class NoDevice : public audio::detail::DeviceOpener {
public:
    NoDevice() { previous_ = audio::detail::setDeviceOpener(this); }
    ~NoDevice() override { audio::detail::setDeviceOpener(previous_); }
    ALCdevice* openDevice() override { return nullptr; }
    std::vector<ALCint> contextAttributes() override { return {}; }

private:
    audio::detail::DeviceOpener* previous_;
};

// A loopback device without its render format: its context cannot be created.
class NoContext : public LoopbackOpener {
public:
    std::vector<ALCint> contextAttributes() override { return {}; }
};

struct Loopback : ::testing::Test {
    Loopback() : output(new AudioOutput(AudioFormat())), impl(output->getImpl()) {}

    // start returns before the feeding thread has finished its set-up, so this waits for it and
    // then resets the two counts that render paces itself by. It returns void because gtest's
    // ASSERT macros need that.
    void startAndWait() {
        output->start();
        ASSERT_TRUE(impl->waitUntilRunning(WAIT_MS));
        rendered = 0;
        // A snapshot, since blocks may already have been mixed by now; render waits for counts
        // relative to it.
        mixedAtStart = impl->getBlocksMixed();
    }

    // Renders buffers one at a time, never more than the feeding thread has kept
    // queued, so the source never starves.
    std::vector<int16_t> render(int buffers) {
        std::vector<int16_t> out;
        for (int b = 0; b < buffers; ++b) {
            // Lets rendering run at most four buffers ahead of the mixing counted from
            // mixedAtStart. With rendered at 6, for example, two more blocks must have been mixed
            // before the seventh buffer is played.
            if (rendered >= 4) {
                // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a
                // function that returns a value.
                EXPECT_TRUE(impl->waitForBlocksMixed(mixedAtStart + rendered - 4, WAIT_MS));
            }
            std::vector<int16_t> part = opener.render(FRAMES);
            out.insert(out.end(), part.begin(), part.end());
            ++rendered;
        }
        return out;
    }

    // Declared before output, so it is constructed first and destroyed last: the output is opened
    // and torn down while the loopback opener still exists.
    LoopbackOpener opener;
    lang::Ptr<AudioOutput> output;
    // Borrowed from output and valid only while output lives.
    AudioOutputImpl* impl;
    uint64_t rendered = 0;
    uint64_t mixedAtStart = 0;
};

}  // namespace

TEST(AudioOutput, RefusesUnsupportedFormats) {
    struct Case {
        AudioFormat format;
        const char* problem;
    };
    // Each case has a single bad field, so the message shows which check refused it. 44000 lies
    // between the accepted 11025 and 44100 and is still refused, so the rate has to be one of a
    // set and not just within a range.
    const Case cases[] = {
        {AudioFormat(3, 16, 44100), "count of channels"},
        {AudioFormat(0, 16, 44100), "count of channels"},
        {AudioFormat(2, 24, 44100), "bits per sample"},
        {AudioFormat(1, 32, 44100), "bits per sample"},
        {AudioFormat(2, 16, 44000), "samples per second"},
        {AudioFormat(2, 16, 0), "samples per second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string("Unsupported ") + c.problem + " while creating AudioOutput",
                  refusal([&] { AudioOutput output(c.format); }));
        EXPECT_EQ(std::string("Unsupported ") + c.problem + " while creating AudioInput",
                  refusal([&] { audio::AudioInput input(c.format); }));
    }
    LoopbackOpener opener;
    EXPECT_EQ("no exception", refusal([] { AudioOutput output(AudioFormat(1, 8, 11025)); }));
    audio::AudioInput input(AudioFormat(1, 8, 11025));
    EXPECT_TRUE(input.start());
    input.stop();
    EXPECT_EQ(AudioFormat(1, 8, 11025), input.getFormat());
}

// For 44100 Hz stereo at 16 bits, a second is 176400 bytes, a tenth of it 17640 and a quarter of
// that 4410, which rounds up to the power of two 8192. For 8000 Hz stereo at 8 bits the same steps
// give 16000, 1600, 400 and then 512.
TEST(AudioOutput, BufferSizeIsAQuarterOfATenthOfASecondRoundedUp) {
    struct Case {
        AudioFormat format;
        int bytes;
    };
    const Case cases[] = {
        {AudioFormat(2, 16, 44100), 8192}, {AudioFormat(1, 16, 44100), 4096}, {AudioFormat(2, 16, 48000), 8192},
        {AudioFormat(1, 16, 22050), 2048}, {AudioFormat(2, 8, 8000), 512},    {AudioFormat(1, 8, 96000), 4096},
    };
    // The calculation is static and needs no device; the two outputs built below check that the
    // constructor uses the same sizes.
    for (const Case& c : cases) EXPECT_EQ(c.bytes, AudioOutputImpl::bufferSizeFor(c.format));
    LoopbackOpener opener;
    EXPECT_EQ(8192, AudioOutput(AudioFormat(2, 16, 44100)).getImpl()->getBufferSize());
    EXPECT_EQ(512, AudioOutput(AudioFormat(2, 8, 8000)).getImpl()->getBufferSize());
}

TEST(AudioOutput, OpenAlFailuresAreReported) {
    {
        NoDevice opener;
        // The braces matter: with parentheses, output(AudioFormat()) would declare a function and
        // construct nothing.
        EXPECT_EQ("Failed to open OpenAL device.", refusal([] { AudioOutput output{AudioFormat()}; }));
    }
    {
        NoContext opener;
        EXPECT_EQ("Failed to create OpenAL context.", refusal([] { AudioOutput output{AudioFormat()}; }));
    }
    // The failed outputs are not in the set that interruptions walk.
    platform::AudioSession::sharedInstance().beginInterruption();
    platform::AudioSession::sharedInstance().endInterruption();
}

TEST(AudioOutput, RunsOnTheDefaultDevice) {
    // ALSOFT_DRIVERS=null in the test environment: a device that plays silently.
    lang::Ptr<AudioOutput> output(new AudioOutput(AudioFormat()));
    output->start();
    EXPECT_TRUE(output->getImpl()->waitUntilRunning(WAIT_MS));
    EXPECT_EQ(AL_PLAYING, output->getImpl()->getSourceState());
    output->stop();
    EXPECT_FALSE(output->getImpl()->isRunning());
}

TEST_F(Loopback, MasterVolumeActsThroughTheSourceGain) {
    // Before the first start there is no gain to report, and -1 says so.
    EXPECT_EQ(-1.0f, output->getMasterVolume());
    startAndWait();
    EXPECT_EQ(1.0f, output->getMasterVolume());  // the source's maximum gain
    EXPECT_EQ(1.0f, impl->getSourceGain());
    output->setMasterVolume(0.25f);
    EXPECT_EQ(0.25f, impl->getSourceGain());
    // The mixer's own volume has to stay at 1. If both places applied 0.25, the sound would come
    // out at 0.0625.
    EXPECT_EQ(1.0f, impl->getMixer().getMasterVolume());
    output->stop();
    output->setMasterVolume(0.5f);  // takes effect at the next start
    EXPECT_EQ(0.5f, output->getMasterVolume());
    startAndWait();
    EXPECT_EQ(0.5f, impl->getSourceGain());
}

TEST_F(Loopback, StartAndStopAreIdempotentAndJoinTheOneFeedingThread) {
    // The count is static, shared by all outputs, so this also shows that earlier tests left no
    // thread behind.
    EXPECT_EQ(0, AudioOutputImpl::feedingThreads());
    output->stop();  // stopped: nothing to do
    EXPECT_TRUE(output->start());
    // A start from a second thread races with the one below while the output is already started;
    // neither may create another feeding thread.
    std::thread other([&] { output->start(); });
    EXPECT_TRUE(output->start());
    other.join();
    ASSERT_TRUE(impl->waitUntilRunning(WAIT_MS));
    EXPECT_EQ(1, AudioOutputImpl::feedingThreads());
    output->stop();
    EXPECT_EQ(0, AudioOutputImpl::feedingThreads());  // joined, not detached
    output->stop();
    // A stop that comes before the thread's set-up leaves nothing running.
    output->start();
    output->stop();
    EXPECT_EQ(0, AudioOutputImpl::feedingThreads());
    EXPECT_FALSE(impl->isRunning());
    EXPECT_FALSE(platform::AudioSession::sharedInstance().isActive());
}

TEST_F(Loopback, SoundsSurviveAStop) {
    // A constant level filling exactly one stereo buffer; looped, it gives a steady signal whose
    // peak shows whether the sound is being mixed.
    auto clip = rawClip16(std::vector<int16_t>(FRAMES * 2, 4000), 2);
    EXPECT_EQ(-1, output->play(clip.ptr(), true, 0, 0, 1, 1, 0, 0, 0));  // not started
    startAndWait();
    int id = output->play(clip.ptr(), true, 0, 0, 1, 1, 0, 0, 0);
    ASSERT_GE(id, 0);
    // Twelve buffers are twice the six that may already be queued as silence when play is called,
    // so the clip has time to reach the device.
    EXPECT_GT(peak(render(12)), 3000);
    output->stop();
    EXPECT_EQ(-1, output->play(clip.ptr(), false, 0, 0, 1, 1, 0, 0, 0));
    // The output refuses new sounds while stopped, but the looping one stays registered under its
    // id and is counted.
    EXPECT_TRUE(output->isPlaying(id));
    EXPECT_EQ(1, output->getPlayingCount(0));
    startAndWait();
    std::vector<int16_t> again = render(12);
    // Only the last buffer is examined, which shows that the sound is still playing at the end of
    // the second run and did not just leave a remnant at its start.
    EXPECT_GT(peak(std::vector<int16_t>(again.end() - FRAMES * 2, again.end())), 3000);
    output->stop(id);
    EXPECT_FALSE(output->isPlaying(id));
}

TEST_F(Loopback, ToneComesOutAtItsFrequency) {
    auto tone = rawClip16(sine(440, 44100, 44100, 1, 0.5), 1);
    startAndWait();
    ASSERT_GE(output->play(tone.ptr(), false, 0, 0, 1, 1, 0, 0, 0), 0);
    // 30 buffers are 61440 frames. Even after six queued buffers of silence, 12288 frames, there
    // is room for the whole 44100-frame tone.
    std::vector<int16_t> out = render(30);
    size_t start = 0;  // the device dithers: silence is a unit or two of noise
    while (start < out.size() && std::abs(out[start]) < 100) ++start;
    ASSERT_LT(start + 2 * 16384, out.size()) << "the tone did not reach the device";
    // Positions are doubled because the output is interleaved stereo. Skipping 512 frames leaves
    // out the onset, and the 15872 frames kept hold about 158 periods of 440 Hz, enough for the
    // half-hertz tolerance.
    std::vector<int16_t> window(out.begin() + start + 2 * 512, out.begin() + start + 2 * 16384);
    // The mono clip has to appear on both output channels.
    EXPECT_NEAR(440.0, frequency(window, 2, 0, 44100), 0.5);
    EXPECT_NEAR(440.0, frequency(window, 2, 1, 44100), 0.5);
    EXPECT_GT(peak(window), 0.3 * 32767);
}

TEST_F(Loopback, StarvedSourceIsRestarted) {
    auto clip = rawClip16(std::vector<int16_t>(FRAMES * 2, 6000), 2);
    startAndWait();
    {
        auto held = impl->holdLock();  // the feeding thread cannot refill
        // Calls the opener directly, because the fixture's render would wait for a feeding thread
        // that is blocked on the lock. Eight buffers against six queued ones leave the source with
        // nothing to play.
        opener.render(8 * FRAMES);     // plays all six queued buffers and more
        EXPECT_EQ(AL_STOPPED, impl->getSourceState());
        // Started while the lock is still held, so the clip is in place before the feeding thread
        // can refill the queue.
        output->play(clip.ptr(), true, 0, 0, 1, 1, 0, 0, 0);
    }
    // The guard has to be released before this wait, since mixing needs the lock.
    ASSERT_TRUE(impl->waitForBlocksMixed(mixedAtStart + 6, WAIT_MS));
    EXPECT_EQ(AL_PLAYING, impl->getSourceState());
    // The direct render above bypassed the fixture's counts, so they are taken afresh before
    // render is used again.
    rendered = 0;
    mixedAtStart = impl->getBlocksMixed();
    EXPECT_GT(peak(render(2)), 5000);
}

TEST_F(Loopback, FailingSoundIsLoggedAndStoppedOnTheAudioThread) {
    LogCapture log;
    lang::Ptr<FailingClip> bad(new FailingClip());
    auto good = rawClip16(std::vector<int16_t>(FRAMES * 2, 2000), 2);
    startAndWait();
    int badId = output->play(bad.ptr(), true, 0, 0, 1, 1, 0, 0, 0);
    int goodId = output->play(good.ptr(), true, 1, 0, 1, 1, 0, 0, 0);
    // The failure shows only when the feeding thread reads the clip, and that thread advances only
    // as buffers are played; hence one buffer per turn, with a bound so that a regression ends in
    // a failed check and not a hang.
    for (int i = 0; i < 20 && output->isPlaying(badId); ++i) render(1);
    EXPECT_FALSE(output->isPlaying(badId));
    EXPECT_TRUE(output->isPlaying(goodId));
    // Stopping joins the feeding thread, so its log call is finished before the log is searched.
    output->stop();
    EXPECT_TRUE(log.contains("AudioOutput", "A sound failed while mixing and was stopped: damaged"));
}

TEST_F(Loopback, LoopingEmptyClipEndsWithoutHoldingTheThread) {
    // A valid header with zero bytes of data. Going back to the start of such a loop yields
    // nothing each time, so the mixer has to end the sound instead of trying again.
    auto empty = clipOf(riff({{"fmt ", fmtBody(1, 2, 44100, 16)}, {"data", {}}}), audio::AudioReader::FORMAT_WAV);
    startAndWait();
    int id = output->play(empty.ptr(), true, 0, 0, 1, 1, 0, 0, 0);
    for (int i = 0; i < 20 && output->isPlaying(id); ++i) render(1);
    EXPECT_FALSE(output->isPlaying(id));
    output->stop();
}

TEST_F(Loopback, InterruptionStopsAndRestartsTheOutput) {
    platform::AudioSession& session = platform::AudioSession::sharedInstance();
    startAndWait();
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(platform::AudioSession::CATEGORY_AMBIENT, session.getCategory());
    session.beginInterruption();
    // No wait is needed here: the output has stopped by the time beginInterruption returns.
    EXPECT_FALSE(impl->isRunning());
    EXPECT_FALSE(session.isActive());
    session.postInterruption(7);  // other notices are ignored
    EXPECT_FALSE(impl->isRunning());
    session.endInterruption();
    EXPECT_TRUE(session.isActive());
    // The end of the interruption restarts the output without a call to start, but the new thread
    // sets up in the background and has to be waited for.
    EXPECT_TRUE(impl->waitUntilRunning(WAIT_MS));
    output->stop();
    EXPECT_FALSE(session.isActive());
}

TEST_F(Loopback, SessionStaysActiveWhileAnyOutputRuns) {
    platform::AudioSession& session = platform::AudioSession::sharedInstance();
    lang::Ptr<AudioOutput> second(new AudioOutput(AudioFormat(1, 16, 22050)));
    startAndWait();
    second->start();
    ASSERT_TRUE(second->getImpl()->waitUntilRunning(WAIT_MS));
    // The session is shared by the outputs, so stopping one must leave it active for the other;
    // only the last stop deactivates it.
    output->stop();
    EXPECT_TRUE(session.isActive());
    second->stop();
    EXPECT_FALSE(session.isActive());
}

TEST_F(Loopback, SessionRefusalsAreLogged) {
    platform::AudioSession& session = platform::AudioSession::sharedInstance();
    LogCapture log;
    session.failNext(platform::AudioSession::SET_ACTIVE, "busy");
    // A refused activation is logged but does not keep the output from starting, so this wait
    // succeeds although the session stays inactive.
    startAndWait();
    EXPECT_FALSE(session.isActive());
    output->stop();
    session.throwNext(platform::AudioSession::SET_ACTIVE, "boom");
    startAndWait();
    output->stop();
    EXPECT_TRUE(log.contains("AudioSession", "setActive failed: busy"));
    EXPECT_TRUE(log.contains("AudioSession", "setActive threw an execption: boom"));
    // Other tags may appear in the capture, so only the session's records are checked for level
    // and origin.
    for (const auto& r : log.records()) {
        if (r.tag != "AudioSession") continue;
        EXPECT_EQ(lang::log::ERROR, r.level);
        EXPECT_STREQ("audio/source/iOS/AudioOutputImpl_iOS", r.file);
        EXPECT_STREQ("-[ZelAudioPlayerDelegate setAudioSessionActive:]", r.function);
    }
}

TEST(AudioSessionSetup, CategoryRefusalsAreLogged) {
    platform::AudioSession& session = platform::AudioSession::sharedInstance();
    LogCapture log;
    session.failNext(platform::AudioSession::SET_CATEGORY, "denied");
    audio::detail::setAmbientCategory();
    session.throwNext(platform::AudioSession::SET_CATEGORY, "broken");
    audio::detail::setAmbientCategory();
    EXPECT_TRUE(log.contains("AudioSession", "setCategory failed: denied"));
    EXPECT_TRUE(log.contains("AudioSession", "setCategory threw an execption: broken"));
    // Exactly one record per refused call, and none from anything else.
    ASSERT_EQ(2u, log.records().size());
    for (const auto& r : log.records()) {
        EXPECT_EQ(lang::log::ERROR, r.level);
        EXPECT_STREQ("ios_audioSessionSetup", r.function);
    }
    // failNext and throwNext each affect a single call, so this third one goes through and sets
    // the category.
    audio::detail::setAmbientCategory();
    EXPECT_EQ(platform::AudioSession::CATEGORY_AMBIENT, session.getCategory());
}

namespace {

// A raw stereo clip that notes the name of the thread that reads it.
class NamingClip : public audio::AudioClip {
public:
    NamingClip() : AudioClip(streamOf(pcm16(std::vector<int16_t>(FRAMES * 2, 500))), 0) {}
    // Notes the calling thread and leaves the reading to the base class, so the clip still plays
    // as usual.
    int read(void* out, int bytes, audio::AudioClipCursor* cursor) override {
        readerName = lang::currentThreadName();
        return AudioClip::read(out, bytes, cursor);
    }
    std::string readerName;  // written on the thread that mixes; read after stop joined it
};

}  // namespace

TEST_F(Loopback, ClipsAreMixedOnTheAudioThread) {
    lang::Ptr<NamingClip> clip(new NamingClip());
    startAndWait();
    int id = output->play(clip.ptr(), true, 0, 0, 1, 1, 0, 0, 0);
    ASSERT_GE(id, 0);
    render(6);
    ASSERT_TRUE(impl->waitForBlocksMixed(mixedAtStart + 2, WAIT_MS));
    output->stop();
    EXPECT_EQ("AudioThread", clip->readerName);
}

// Interruptions, control calls and the feeding thread's mixing all at once: no
// deadlock, at most one feeding thread, and a clean stop at the end. Run under
// ThreadSanitizer this also checks the lock order and the shared state.
TEST_F(Loopback, InterruptionsAndControlCallsFromSeveralThreads) {
    platform::AudioSession& session = platform::AudioSession::sharedInstance();
    auto clip = rawClip16(std::vector<int16_t>(FRAMES * 2, 3000), 2);
    startAndWait();
    std::atomic<bool> done{false};
    // Keeps the device consuming so that the feeding thread has buffers to refill. It uses the
    // opener directly because the fixture's render changes counts that are not synchronised.
    std::thread renderer([&] {
        while (!done.load()) opener.render(256);
    });
    std::thread interrupter([&] {
        for (int i = 0; i < 20; ++i) {
            session.beginInterruption();
            session.endInterruption();
        }
    });
    for (int i = 0; i < 20; ++i) {
        output->play(clip.ptr(), i % 2 == 0, i % 8, 0, 1, 1, 0, 0, 0);
        output->setMasterVolume(0.5f);
        if (i % 3 == 0) output->stop();
        output->start();
        // At most one, not exactly one: an interruption may have stopped the output just after
        // start returned.
        EXPECT_LE(AudioOutputImpl::feedingThreads(), 1);
        output->stopAll();
    }
    // The interrupter is joined before the last stop, because a later endInterruption could start
    // the output again. The renderer ends last, so the device is still being played while stop
    // joins the feeding thread.
    interrupter.join();
    output->stop();
    done.store(true);
    renderer.join();
    EXPECT_EQ(0, AudioOutputImpl::feedingThreads());
    EXPECT_FALSE(impl->isRunning());
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(0.5f, output->getMasterVolume());
}

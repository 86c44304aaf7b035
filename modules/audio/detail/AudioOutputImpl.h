// The OpenAL side of an audio output: one device, one context and one source fed
// by a queue of six buffers, refilled from the mixer by the output's own
// "AudioThread".
//
// Locks, always taken in this order: the process-wide lock over the set of live
// outputs (construction, destruction, interruption handlers), an output's control
// lock (start and stop, which also joins the feeding thread), an output's lock
// (start, stop, setMasterVolume, the thread's set-up and each refill step), then
// the mixer's lock. The feeding thread takes only the last two.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <audio/AudioFormat.h>
#include <audio/AudioMixer.h>
#include <lang/Thread.h>

namespace audio {

class AudioOutputImpl {
public:
    static constexpr int BUFFER_COUNT = 6;

    // Checks the format and opens OpenAL; throws lang::Exception.
    explicit AudioOutputImpl(const AudioFormat& format);
    ~AudioOutputImpl();

    AudioOutputImpl(const AudioOutputImpl&) = delete;
    AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;

    // Starts the feeding thread unless started; the thread sets up the source.
    bool start();
    // Tears the source down and joins the feeding thread; sounds are kept.
    void stop();
    void setMasterVolume(float volume);
    float getMasterVolume();

    AudioMixer& getMixer() { return mixer_; }
    int getBufferSize() const { return bufferSize_; }

    // Bytes per OpenAL buffer: about 25 ms of frames, rounded up to whole frames
    // and then to a power of two.
    static int bufferSizeFor(const AudioFormat& format);

    // For tests and diagnostics.
    bool isRunning();
    float getSourceGain();
    uint64_t getBlocksMixed();
    // Waits (bounded) until the thread's set-up has made the output run, or until
    // at least count blocks have been mixed in all; false on timeout.
    bool waitUntilRunning(int timeoutMs);
    bool waitForBlocksMixed(uint64_t count, int timeoutMs);
    // AL_SOURCE_STATE of the source, 0 while not running.
    ALint getSourceState();
    // Holding the output's lock keeps the feeding thread out of its refill steps.
    std::unique_lock<std::recursive_mutex> holdLock() { return std::unique_lock<std::recursive_mutex>(lock_); }
    // Feeding threads of all outputs that have not ended yet.
    static int feedingThreads();

private:
    void feed(uint64_t generation);
    bool setUp(uint64_t generation);
    bool refill(uint64_t generation);
    void mixBlock();
    void tearDownSource();

    AudioFormat format_;
    AudioMixer mixer_;
    std::mutex controlLock_;        // serialises start and stop, held across the join
    std::unique_ptr<lang::Thread> thread_;  // guarded by controlLock_
    std::recursive_mutex lock_;     // guards everything below
    std::condition_variable_any changed_;  // running_ or blocksMixed_ changed
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint buffers_[BUFFER_COUNT] = {};
    ALuint source_ = 0;
    ALenum alFormat_ = 0;
    float masterVolume_ = -1.0f;  // -1: not set yet
    float maxGain_ = 1.0f;
    int bufferSize_ = 0;
    std::vector<uint8_t> pcm_;    // the block being filled
    bool started_ = false;        // start called, stop not yet
    bool running_ = false;        // the source is set up and fed
    uint64_t generation_ = 0;     // advanced by each stop; a thread of an older one ends
    uint64_t blocksMixed_ = 0;
};

}  // namespace audio

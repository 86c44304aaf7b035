// OpenAL playback of the mixer's blocks on the output's "AudioThread", and the
// process-wide set of live outputs that the audio session's interruptions stop and
// restart.
#include <audio/detail/AudioOutputImpl.h>

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <set>

#include <audio/detail/DeviceOpener.h>
#include <audio/detail/FormatCheck.h>
#include <audio/detail/ZelAudioPlayerDelegate.h>
#include <lang/Exception.h>
#include <lang/Log.h>

namespace audio {

namespace {

const char* const TAG = "AudioOutput";
constexpr unsigned POLL_MS = 10;
constexpr int PRIORITY_BOOST = 5;
// alSourceStop is synchronous in practice; the state is polled a bounded number
// of times so a misbehaving driver cannot hang stop().
constexpr int STOP_POLLS = 1000;

std::recursive_mutex liveLock;
std::set<AudioOutputImpl*> liveOutputs;  // guarded by liveLock
bool sessionSetUp = false;               // guarded by liveLock
std::atomic<int> startedOutputs{0};      // outputs whose source is set up
std::atomic<int> liveFeeders{0};         // feeding threads inside their body

void stopAllOutputs() {
    std::lock_guard<std::recursive_mutex> guard(liveLock);
    for (AudioOutputImpl* output : liveOutputs) output->stop();
}

void startAllOutputs() {
    std::lock_guard<std::recursive_mutex> guard(liveLock);
    for (AudioOutputImpl* output : liveOutputs) output->start();
}

void setSessionActive(bool active) {
    if (detail::ZelAudioPlayerDelegate* delegate = detail::audioPlayerDelegate())
        delegate->setAudioSessionActive(active);
}

// Contexts are made current per thread where the library allows it, so outputs
// on different threads do not displace each other's context.
void bindContext(ALCcontext* context) {
    using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
    static const SetThreadContext setThreadContext =
        alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")
            ? reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"))
            : nullptr;
    if (setThreadContext)
        setThreadContext(context);
    else
        alcMakeContextCurrent(context);
}

ALenum alFormatFor(const AudioFormat& format) {
    if (format.channels == 1) return format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

int AudioOutputImpl::bufferSizeFor(const AudioFormat& format) {
    const int frame = format.frameBytes();
    if (frame <= 0 || format.samplesPerSecond <= 0) return 0;
    int bytes = frame * format.samplesPerSecond / 40;
    bytes = (bytes + frame - 1) / frame * frame;
    int size = 1;
    while (size < bytes) size <<= 1;
    return size;
}

AudioOutputImpl::AudioOutputImpl(const AudioFormat& format) : format_(format) {
    detail::checkDeviceFormat(format, "AudioOutput");
    {
        std::lock_guard<std::recursive_mutex> guard(liveLock);
        if (!sessionSetUp) {
            detail::ios_audioSessionSetup(stopAllOutputs, startAllOutputs);
            sessionSetUp = true;
        }
    }
    detail::DeviceOpener* opener = detail::deviceOpener();
    device_ = opener->openDevice();
    if (!device_) throw lang::Exception("Failed to open OpenAL device.");
    std::vector<ALCint> attributes = opener->contextAttributes();
    context_ = alcCreateContext(device_, attributes.empty() ? nullptr : attributes.data());
    if (!context_) {
        alcCloseDevice(device_);
        throw lang::Exception("Failed to create OpenAL context.");
    }
    alFormat_ = alFormatFor(format);
    bufferSize_ = bufferSizeFor(format);
    pcm_.resize(static_cast<size_t>(bufferSize_));
    // Joins the set only when complete: an interruption may start it from now on.
    std::lock_guard<std::recursive_mutex> guard(liveLock);
    liveOutputs.insert(this);
}

AudioOutputImpl::~AudioOutputImpl() {
    {
        // Leaves the set first, so an interruption's end cannot restart it.
        std::lock_guard<std::recursive_mutex> guard(liveLock);
        liveOutputs.erase(this);
    }
    stop();
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

bool AudioOutputImpl::start() {
    std::lock_guard<std::mutex> control(controlLock_);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (started_) return true;
    started_ = true;
    mixer_.setRunning(true);
    const uint64_t generation = generation_;
    try {
        // Joined by stop(); the body takes lock_ only after this returns.
        thread_.reset(new lang::Thread([this, generation] { feed(generation); }, true));
    } catch (...) {
        started_ = false;
        mixer_.setRunning(false);
        throw;
    }
    thread_->setPriority(thread_->getPriority() + PRIORITY_BOOST);
    return true;
}

void AudioOutputImpl::stop() {
    std::lock_guard<std::mutex> control(controlLock_);
    std::unique_ptr<lang::Thread> ending;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!started_) return;
        started_ = false;
        ++generation_;
        int stillStarted = startedOutputs.load();
        if (running_) {
            running_ = false;
            stillStarted = --startedOutputs;
            bindContext(context_);
            tearDownSource();
        }
        mixer_.setRunning(false);
        bindContext(nullptr);
        alcSuspendContext(context_);
        // Also when stopped before the thread's set-up: the end of an interruption
        // activates the session before it restarts the outputs.
        if (stillStarted == 0) setSessionActive(false);
        ending = std::move(thread_);
        changed_.notify_all();
    }
    // The thread's next step sees the new generation and ends; joined here, outside
    // lock_ (which it needs) but inside controlLock_, so no start() overlaps.
    ending.reset();
}

int AudioOutputImpl::feedingThreads() { return liveFeeders.load(); }

void AudioOutputImpl::feed(uint64_t generation) {
    ++liveFeeders;
    lang::setCurrentThreadName("AudioThread");
    if (setUp(generation)) {
        while (refill(generation)) lang::Thread::sleep(POLL_MS);
    }
    bindContext(nullptr);
    --liveFeeders;
}

bool AudioOutputImpl::setUp(uint64_t generation) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!started_ || generation != generation_) return false;  // stopped before the set-up
    ++startedOutputs;
    setSessionActive(true);
    bindContext(context_);
    alcProcessContext(context_);
    alGetError();
    alGenBuffers(BUFFER_COUNT, buffers_);
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Failed to create the OpenAL source");
        alDeleteSources(1, &source_);
        alDeleteBuffers(BUFFER_COUNT, buffers_);
        source_ = 0;
        std::fill(std::begin(buffers_), std::end(buffers_), 0u);
        if (--startedOutputs == 0) setSessionActive(false);
        return false;
    }
    alGetSourcef(source_, AL_MAX_GAIN, &maxGain_);
    if (masterVolume_ == -1.0f) masterVolume_ = maxGain_;
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source_, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSource3f(source_, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_GAIN, masterVolume_);
    std::fill(pcm_.begin(), pcm_.end(), format_.bitsPerSample == 8 ? 128 : 0);
    for (ALuint buffer : buffers_)
        alBufferData(buffer, alFormat_, pcm_.data(), bufferSize_, format_.samplesPerSecond);
    alSourceQueueBuffers(source_, BUFFER_COUNT, buffers_);
    alSourcePlay(source_);
    running_ = true;
    changed_.notify_all();
    return true;
}

bool AudioOutputImpl::refill(uint64_t generation) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!running_ || generation != generation_) return false;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (processed < 2) return true;
    processed = std::min(processed, BUFFER_COUNT);
    ALuint ids[BUFFER_COUNT];
    alSourceUnqueueBuffers(source_, processed, ids);
    for (ALint i = 0; i < processed; ++i) {
        mixBlock();
        alBufferData(ids[i], alFormat_, pcm_.data(), bufferSize_, format_.samplesPerSecond);
    }
    alSourceQueueBuffers(source_, processed, ids);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) alSourcePlay(source_);  // the queue ran dry
    blocksMixed_ += static_cast<uint64_t>(processed);
    changed_.notify_all();
    return true;
}

void AudioOutputImpl::mixBlock() {
    // The mixer completes the block and stops the failing sound before it throws,
    // so the block is played and only that sound is lost.
    try {
        mixer_.mix(format_, pcm_.data(), bufferSize_);
    } catch (const std::exception& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "A sound failed while mixing and was stopped: %s", e.what());
    } catch (...) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "A sound failed while mixing and was stopped");
    }
}

void AudioOutputImpl::tearDownSource() {
    alSourceStop(source_);
    ALint state = AL_PLAYING;
    for (int i = 0; i < STOP_POLLS && state == AL_PLAYING; ++i) {
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) lang::Thread::yield();
    }
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(BUFFER_COUNT, buffers_);
    source_ = 0;
    std::fill(std::begin(buffers_), std::end(buffers_), 0u);
}

void AudioOutputImpl::setMasterVolume(float volume) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (running_) {
        bindContext(context_);
        alSourcef(source_, AL_GAIN, volume);
        bindContext(nullptr);
    }
    // The master volume acts once, through OpenAL.
    mixer_.setMasterVolume(1.0f);
    masterVolume_ = volume;
}

float AudioOutputImpl::getMasterVolume() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return masterVolume_;
}

bool AudioOutputImpl::isRunning() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return running_;
}

float AudioOutputImpl::getSourceGain() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!running_) return -1.0f;
    float gain = -1.0f;
    bindContext(context_);
    alGetSourcef(source_, AL_GAIN, &gain);
    bindContext(nullptr);
    return gain;
}

uint64_t AudioOutputImpl::getBlocksMixed() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return blocksMixed_;
}

bool AudioOutputImpl::waitUntilRunning(int timeoutMs) {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return running_; });
}

bool AudioOutputImpl::waitForBlocksMixed(uint64_t count, int timeoutMs) {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [this, count] { return blocksMixed_ >= count; });
}

ALint AudioOutputImpl::getSourceState() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!running_) return 0;
    ALint state = 0;
    bindContext(context_);
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    bindContext(nullptr);
    return state;
}

}  // namespace audio

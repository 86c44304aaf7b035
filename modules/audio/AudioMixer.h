// Software mixer of the audio output: the playing sounds, each a clip read through
// its own cursor, in 8 tracks with a volume and a limit on simultaneous sounds per
// track, under a master volume. mix() renders one block in the output's format.
//
// Threads: the game's thread calls the control operations, the output's feeding
// thread calls mix(). Only play() adds sounds (to pending, under the lock); only
// mix() changes the shape of playing (merge and purge, under the lock, on the
// feeding thread) and then decodes without the lock. Other threads change only the
// atomic paused/stopped flags of listed sounds, under the lock. A sound's cursor,
// delay and repetition counters, and the two buffers, belong to the feeding thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <audio/AudioFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace audio {

class AudioMixer : public lang::Object {
public:
    static constexpr int TRACKS = 8;

    // One started sound.
    struct Sound {
        Sound() = default;
        Sound(const Sound& o);
        Sound& operator=(const Sound& o);

        lang::Ptr<AudioClip> clip;          // kept alive while the sound exists
        lang::Ptr<AudioClipCursor> cursor;  // this sound's own read position
        float volume = 1.0f;
        float fadeIn = 0.0f;     // seconds; 0 = none
        float fadeOut = 0.0f;    // seconds; 0 = none
        float delayLeft = 0.0f;  // seconds before the sound (or its next repetition) starts
        float delay = 0.0f;      // delayLeft returns to it at each end of the clip
        float pitch = 1.0f;      // source frames consumed per output frame
        uint32_t id = 0;
        uint32_t track = 0;
        bool loop = false;
        std::atomic<bool> paused{false};   // skipped by mixing, still counted as playing
        std::atomic<bool> stopped{false};  // finished; removed before the next block
        uint32_t loopCount = 0;  // extra repetitions
        uint32_t loopsDone = 0;
    };

    AudioMixer();
    ~AudioMixer() override;

    // Starts a sound; returns its id, or -1 when the mixer is not running, the
    // track is full or the clip is composite. Throws for a track outside 0-7.
    int play(AudioClip* clip, bool loop, int track, int loopCount, float volume, float pitch, float delay,
             float fadeIn, float fadeOut);

    void pause(int soundId);
    void pause(AudioClip* clip);
    void resume(int soundId);
    void resume(AudioClip* clip);
    void stop(int soundId);
    void stop(AudioClip* clip);
    void stopAll();
    // True when a matching sound exists that is not stopped (paused ones count).
    bool isPlaying(int soundId);
    bool isPlaying(AudioClip* clip);

    // Sounds of the track that are not stopped, paused ones included.
    int getPlayingCount(int track);
    // Clamped to [0, 1]; NaN stores 0.
    void setTrackVolume(int track, float volume);
    float getTrackVolume(int track) const;
    // Compared unsigned: -1 means no limit.
    void setTrackLimit(int track, int limit);
    int getTrackLimit(int track) const;
    void setMasterVolume(float volume);
    float getMasterVolume() const { return masterVolume_.load(std::memory_order_relaxed); }
    void setRunning(bool running);
    bool isRunning() const { return running_.load(std::memory_order_relaxed); }

    // Renders one block of bytes into out (feeding thread only). A sound whose clip
    // fails to decode is stopped and the block is completed without it; the first
    // such exception is then rethrown to the caller.
    void mix(const AudioFormat& format, void* out, int bytes);

private:
    template <class Match, class Action>
    void forEachSound(const Match& match, const Action& action);
    template <class Match>
    bool anyPlaying(const Match& match);
    static void checkTrack(int track);

    // Fills decodeBuffer_ with up to want bytes of the sound's clip, handling its
    // end; returns the bytes filled.
    size_t fill(Sound& sound, size_t want);
    void mixSound(Sound& sound, const AudioFormat& format, int frames, float blockSeconds);
    void writeOut(const AudioFormat& format, void* out);

    std::recursive_mutex lock_;
    std::atomic<float> trackVolume_[TRACKS];
    std::atomic<float> masterVolume_{1.0f};
    std::atomic<uint32_t> trackLimit_[TRACKS];
    std::vector<uint8_t> decodeBuffer_;  // feeding thread
    std::vector<float> mixBuffer_;       // feeding thread
    std::vector<uint32_t> channelMap_;   // feeding thread
    std::vector<float> frameSum_;        // feeding thread
    std::vector<Sound> playing_;         // shape changed only by mix, under lock_
    std::vector<Sound> pending_;         // guarded by lock_
    uint32_t nextSoundId_ = 0;           // guarded by lock_
    std::atomic<bool> running_{false};
};

}  // namespace audio

// Sound output: owns the software mixer and plays its blocks through OpenAL on a
// thread of its own ("AudioThread"). Created stopped; start() and stop() may
// alternate, and sounds survive a stop. Every sound operation is forwarded to the
// mixer. Call from the game's thread.
#pragma once

#include <memory>

#include <audio/AudioClip.h>
#include <audio/AudioFormat.h>
#include <lang/Object.h>

namespace audio {

class AudioOutputImpl;

class AudioOutput : public lang::Object {
public:
    // Accepts 1 or 2 channels, 8 or 16 bits and the usual rates from 8000 to
    // 96000 Hz; throws lang::Exception for another format or when OpenAL fails.
    explicit AudioOutput(const AudioFormat& format);
    ~AudioOutput() override;

    // Always true; starting a started output does nothing.
    bool start();
    void stop();

    // Applied through the OpenAL source's gain. -1 before the first start when
    // never set; the source's maximum gain after a start that found it unset.
    void setMasterVolume(float volume);
    float getMasterVolume();

    // Returns the sound id, or -1 when stopped, the track is full or the clip is
    // composite.
    int play(AudioClip* clip, bool loop, int track, int loopCount, float volume, float pitch, float delay,
             float fadeIn, float fadeOut);
    void pause(int soundId);
    void pause(AudioClip* clip);
    void resume(int soundId);
    void resume(AudioClip* clip);
    void stop(int soundId);
    void stop(AudioClip* clip);
    bool isPlaying(int soundId);
    bool isPlaying(AudioClip* clip);
    void stopAll();
    void setTrackVolume(int track, float volume);
    float getTrackVolume(int track);
    void setTrackLimit(int track, int limit);
    int getPlayingCount(int track);

    AudioOutputImpl* getImpl() const { return impl_.get(); }

private:
    std::unique_ptr<AudioOutputImpl> impl_;
};

}  // namespace audio

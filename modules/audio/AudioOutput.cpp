// Forwarding of the output's operations to its implementation and mixer.
#include <audio/AudioOutput.h>

#include <audio/detail/AudioOutputImpl.h>

namespace audio {

// Forwards each call to the single implementation object created here. Starting, stopping and
// master volume go to that object itself, while operations on sounds and tracks go to the mixer it
// returns. No state is kept at this level, so results and exceptions reach the caller unchanged.
// If the implementation's constructor throws, no AudioOutput comes into being.
AudioOutput::AudioOutput(const AudioFormat& format) : impl_(new AudioOutputImpl(format)) {}

// Defaulted here and not in the header, because unique_ptr needs the complete AudioOutputImpl to
// delete it and the header only forward-declares that class.
AudioOutput::~AudioOutput() = default;

bool AudioOutput::start() { return impl_->start(); }
void AudioOutput::stop() { impl_->stop(); }
// Goes to the implementation and not to the mixer, which has a master volume of its own.
void AudioOutput::setMasterVolume(float volume) { impl_->setMasterVolume(volume); }
float AudioOutput::getMasterVolume() { return impl_->getMasterVolume(); }

int AudioOutput::play(AudioClip* clip, bool loop, int track, int loopCount, float volume, float pitch, float delay,
                      float fadeIn, float fadeOut) {
    return impl_->getMixer().play(clip, loop, track, loopCount, volume, pitch, delay, fadeIn, fadeOut);
}

void AudioOutput::pause(int soundId) { impl_->getMixer().pause(soundId); }
void AudioOutput::pause(AudioClip* clip) { impl_->getMixer().pause(clip); }
void AudioOutput::resume(int soundId) { impl_->getMixer().resume(soundId); }
void AudioOutput::resume(AudioClip* clip) { impl_->getMixer().resume(clip); }
void AudioOutput::stop(int soundId) { impl_->getMixer().stop(soundId); }
void AudioOutput::stop(AudioClip* clip) { impl_->getMixer().stop(clip); }
bool AudioOutput::isPlaying(int soundId) { return impl_->getMixer().isPlaying(soundId); }
bool AudioOutput::isPlaying(AudioClip* clip) { return impl_->getMixer().isPlaying(clip); }
void AudioOutput::stopAll() { impl_->getMixer().stopAll(); }
void AudioOutput::setTrackVolume(int track, float volume) { impl_->getMixer().setTrackVolume(track, volume); }
float AudioOutput::getTrackVolume(int track) { return impl_->getMixer().getTrackVolume(track); }
void AudioOutput::setTrackLimit(int track, int limit) { impl_->getMixer().setTrackLimit(track, limit); }
int AudioOutput::getPlayingCount(int track) { return impl_->getMixer().getPlayingCount(track); }

}  // namespace audio

// The registry's sound: one output and one input of the audio module and the named
// clips that scripts play.
#include <game/Resources.h>

#include <vector>

#include <audio/AudioClip.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <game/detail/DecodeAll.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace game {

namespace {

// The whole decoded sound of a reader.
std::vector<uint8_t> decodeAll(audio::AudioReader& reader) {
    // The helper never sees the reader itself. It gets the announced data size, cast to 32 bits,
    // and a callback that passes each request on to the reader.
    return detail::decodeAll(static_cast<int32_t>(reader.getDataSize()), [&](void* buffer, int offset, int size) {
        return reader.read(buffer, offset, size);
    });
}

}  // namespace

// The action text completes the message: "play audio clip" gives "Trying to play audio clip but no
// audio output has been created". The reference is borrowed from audioOutput_, so it must not be
// kept across a createAudioOutput call.
audio::AudioOutput& Resources::requireOutput(const char* action) const {
    if (!audioOutput_)
        throw lang::Exception(lang::Format("Trying to {0} but no audio output has been created", action));
    return *audioOutput_;
}

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioFormat& format) {
    // Stored before the output is tried, so getAudioFormat reports the requested format even when
    // creation fails and null is returned.
    audioFormat_ = format;
    // The registry drops its old output before constructing the next, so it never holds two. The
    // clips in audioClips_ are not touched.
    audioOutput_ = nullptr;
    try {
        audioOutput_ = new audio::AudioOutput(format);
    } catch (...) {
        // No output: playback then throws the "no audio output" messages.
        audioOutput_ = nullptr;
    }
    return audioOutput_.ptr();
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioFormat& format) {
    // Cleared first, so a throwing constructor leaves no input at all instead of the previous one.
    // The exception reaches the caller, unlike in createAudioOutput.
    audioInput_ = nullptr;
    audioInput_ = new audio::AudioInput(format);
    return audioInput_.ptr();
}

audio::AudioOutput* Resources::getAudioOutput() const { return audioOutput_.ptr(); }
audio::AudioInput* Resources::getAudioInput() const { return audioInput_.ptr(); }

// Starting without an output throws, while stopping without one is silently accepted, so shutdown
// code needs no check.
bool Resources::startAudioOutput() { return requireOutput("start audio output").start(); }

void Resources::stopAudioOutput() {
    if (audioOutput_) audioOutput_->stop();
}

bool Resources::startAudioInput() {
    if (!audioInput_) throw lang::Exception("Trying to start audio input but no audio input has been created");
    return audioInput_->start();
}

void Resources::stopAudioInput() {
    if (audioInput_) audioInput_->stop();
}

void Resources::setMasterVolume(float volume) {
    if (audioOutput_) audioOutput_->setMasterVolume(volume);
}

float Resources::getMasterVolume() const { return audioOutput_ ? audioOutput_->getMasterVolume() : 0.f; }

void Resources::setTrackVolume(int track, float volume) {
    requireOutput("set track volume").setTrackVolume(track, volume);
}

float Resources::getTrackVolume(int track) { return requireOutput("get track volume").getTrackVolume(track); }

void Resources::storeClip(const std::string& name, audio::AudioClip* clip) {
    // Counted for the whole call, so the clip outlives the stop and the map assignment below,
    // whoever else holds it.
    const lang::Ptr<audio::AudioClip> keep = clip;
    auto held = audioClips_.find(name);
    // Stopping comes before the assignment because the output is given a raw pointer: once the map
    // entry is overwritten, the last reference to the old clip may be gone.
    if (held != audioClips_.end() && audioOutput_) audioOutput_->stop(held->second.ptr());
    audioClips_[name] = keep;
}

audio::AudioClip* Resources::createAudio(const std::string& fileName, const std::string& name, bool streamed) {
    // Only fileName is resolved under the resource folder. The clip's name goes to the map
    // unchanged, with no folder or extension dropped.
    const lang::Ptr<io::InputStream> stream = new io::BundleInputStream(fullPath(io::PathName(fileName)));
    return createAudio(stream, name, streamed);
}

audio::AudioClip* Resources::createAudio(const lang::Ptr<io::InputStream>& stream, const std::string& name,
                                         bool streamed) {
    const int format = io::detectFileFormat(stream.ptr());
    lang::Ptr<audio::AudioClip> clip;
    // A streamed clip is handed the stream itself. Otherwise the whole sound is decoded here,
    // which costs time and memory now.
    if (streamed) {
        clip = new audio::AudioClip(stream, format);
    } else {
        lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream, format);
        const std::vector<uint8_t> pcm = decodeAll(*reader);
        // The decoded bytes carry no description of their own, so the format comes from the reader
        // and not from audioFormat_. With 2 channels, 16 bits and 44100 samples per second, one
        // second takes 2 * 2 * 44100 = 176400 bytes.
        const audio::AudioFormat pcmFormat(static_cast<int>(reader->getChannels()),
                                           static_cast<int>(reader->getBitsPerSample()),
                                           static_cast<int>(reader->getSamplesPerSecond()));
        clip = new audio::AudioClip(pcm.data(), static_cast<int>(pcm.size()), &pcmFormat);
    }
    // Reached only when opening and decoding have succeeded, so until then the sounds of a clip
    // held under name play on. Afterwards the map's reference keeps the returned raw pointer
    // valid.
    storeClip(name, clip.ptr());
    return clip.ptr();
}

audio::AudioClip* Resources::createCompositeAudio(const std::string& name,
                                                  const std::vector<lang::Ptr<audio::AudioClip>>& parts) {
    // Parts are given as clips, not as names, so they need not be registered themselves.
    const lang::Ptr<audio::AudioClip> clip = new audio::CompositeAudioClip(parts);
    storeClip(name, clip.ptr());
    return clip.ptr();
}

void Resources::releaseAudio(const std::string& name) {
    auto held = audioClips_.find(name);
    if (held == audioClips_.end()) return;
    // As in storeClip, the sounds are stopped while the map still holds the clip.
    if (audioOutput_) audioOutput_->stop(held->second.ptr());
    audioClips_.erase(held);
}

audio::AudioClip* Resources::getAudio(const std::string& name) const {
    auto it = audioClips_.find(name);
    return it == audioClips_.end() ? nullptr : it->second.ptr();
}

int Resources::playAudio(const std::string& name, bool loop, int track, float volume, float speed, float delay,
                         float extra1, float extra2) {
    // The output is checked before the name, so a missing output throws even for an unknown clip,
    // and -1 is returned only when an output exists.
    audio::AudioOutput& output = requireOutput("play audio clip");
    audio::AudioClip* clip = getAudio(name);
    if (!clip) return -1;
    return output.play(clip, loop, track, 0, volume, speed, delay, extra1, extra2);
}

void Resources::stopAudio(const std::string& name) {
    audio::AudioOutput& output = requireOutput("stop audio clip");
    // With an output present, an unknown name does nothing. The pause and resume calls by name
    // follow the same pattern.
    if (audio::AudioClip* clip = getAudio(name)) output.stop(clip);
}

// Sound ids go straight to the output and are not checked against audioClips_.
void Resources::stopAudio(int soundId) { requireOutput("stop audio clip").stop(soundId); }

void Resources::pauseAudio(const std::string& name) {
    audio::AudioOutput& output = requireOutput("pause audio clip");
    if (audio::AudioClip* clip = getAudio(name)) output.pause(clip);
}

void Resources::pauseAudio(int soundId) { requireOutput("pause audio clip").pause(soundId); }

void Resources::resumeAudio(const std::string& name) {
    audio::AudioOutput& output = requireOutput("resume audio clip");
    if (audio::AudioClip* clip = getAudio(name)) output.resume(clip);
}

void Resources::resumeAudio(int soundId) { requireOutput("resume audio clip").resume(soundId); }

void Resources::stopAllAudio() { requireOutput("stop all audio clips").stopAll(); }

// A query does not throw for a missing output, unlike the playback calls, so it can be polled
// before any sound is set up.
bool Resources::isAudioPlaying(const std::string& name) const {
    if (!audioOutput_) return false;
    audio::AudioClip* clip = getAudio(name);
    return clip && audioOutput_->isPlaying(clip);
}

bool Resources::isAudioPlaying(int soundId) const { return audioOutput_ && audioOutput_->isPlaying(soundId); }

}  // namespace game

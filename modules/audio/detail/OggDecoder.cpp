// vorbisfile over an io::InputStream. The callbacks never close the stream: the
// reader owns it.
#include <audio/detail/OggDecoder.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include <io/IOException.h>
#include <lang/Format.h>

namespace audio {
namespace detail {

namespace {

size_t readCallback(void* ptr, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    return static_cast<io::InputStream*>(source)->read(ptr, size * count) / size;
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
    return static_cast<io::InputStream*>(source)->seek(static_cast<long>(offset), whence) ? 0 : -1;
}

int closeCallback(void*) { return 0; }

long tellCallback(void* source) { return static_cast<long>(static_cast<io::InputStream*>(source)->tell()); }

}  // namespace

OggDecoder::OggDecoder(io::InputStream& in) : file_(new OggVorbis_File()), name_(in.name()) {
    ov_callbacks callbacks = {readCallback, seekCallback, closeCallback, tellCallback};
    // On a failed open vorbisfile clears the state itself.
    const bool opened = ov_open_callbacks(&in, file_.get(), nullptr, 0, callbacks) >= 0;
    const vorbis_info* info = opened ? ov_info(file_.get(), 0) : nullptr;
    if (!info || info->channels < 1 || info->rate < 1) {
        if (opened) ov_clear(file_.get());
        file_.reset();
        throw io::IOException(lang::Format("Failed to open Ogg Vorbis stream while reading {0}", in.name()));
    }
    format_.channels = static_cast<uint32_t>(info->channels);
    format_.samplesPerSecond = static_cast<uint32_t>(info->rate);
    format_.bitsPerSample = 16;
    frame_.resize(format_.channels * 2);
    frameUsed_ = frame_.size();
}

OggDecoder::~OggDecoder() {
    if (file_) ov_clear(file_.get());
}

long OggDecoder::decode(char* out, int room) {
    for (;;) {
        int bitstream = 0;
        const long r = ov_read(file_.get(), out, room, 0, 2, 1, &bitstream);
        if (r == OV_HOLE) continue;  // a gap in the data; decoding resumes after it
        if (r < 0) throw io::IOException(lang::Format("Failed to decode Ogg Vorbis stream while reading {0}", name_));
        return r;
    }
}

bool OggDecoder::decodeFrame() {
    frameUsed_ = frame_.size();
    const int blockAlign = static_cast<int>(frame_.size());
    for (int got = 0; got < blockAlign;) {
        const long r = decode(frame_.data() + got, blockAlign - got);
        if (r == 0) return false;
        got += static_cast<int>(r);
    }
    frameUsed_ = 0;
    return true;
}

int OggDecoder::read(void* buffer, int offset, int size) {
    if (size < 1 || offset < 0) return 0;
    const int64_t blockAlign = static_cast<int64_t>(frame_.size());
    if (offset != position_) {
        frameUsed_ = frame_.size();
        // A position the stream cannot reach (past its end) has no data.
        if (ov_pcm_seek(file_.get(), offset / blockAlign) != 0) return 0;
        position_ = offset / blockAlign * blockAlign;
        if (offset != position_) {
            if (!decodeFrame()) return 0;
            frameUsed_ = static_cast<size_t>(offset - position_);
            position_ = offset;
        }
    }
    char* out = static_cast<char*>(buffer);
    int done = 0;
    const auto takeFromFrame = [&] {
        const int n = std::min(size - done, static_cast<int>(frame_.size() - frameUsed_));
        std::memcpy(out + done, frame_.data() + frameUsed_, static_cast<size_t>(n));
        frameUsed_ += static_cast<size_t>(n);
        done += n;
    };
    takeFromFrame();
    // vorbisfile writes whole frames only and fails when the room left holds none:
    // the last part of a frame that does not fit is kept for the next read.
    while (size - done >= blockAlign) {
        const long r = decode(out + done, size - done);
        if (r == 0) break;
        done += static_cast<int>(r);
    }
    if (done < size && size - done < blockAlign && decodeFrame()) takeFromFrame();
    position_ += done;
    return done;
}

}  // namespace detail
}  // namespace audio

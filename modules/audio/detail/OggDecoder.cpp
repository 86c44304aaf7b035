// vorbisfile over an io::InputStream. The callbacks never close the stream: the
// reader owns it.
#include <audio/detail/OggDecoder.h>

#include <vorbis/vorbisfile.h>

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

OggDecoder::OggDecoder(io::InputStream& in) : file_(new OggVorbis_File()) {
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
}

OggDecoder::~OggDecoder() {
    if (file_) ov_clear(file_.get());
}

int OggDecoder::read(void* buffer, int offset, int size) {
    if (size < 1 || offset < 0) return 0;
    const ogg_int64_t blockAlign = format_.channels * 2;
    if (offset != blockAlign * ov_pcm_tell(file_.get())) {
        // A position the stream cannot reach (past its end) has no data.
        if (ov_pcm_seek(file_.get(), offset / blockAlign) != 0) return 0;
    }
    char* out = static_cast<char*>(buffer);
    int done = 0;
    while (done < size) {
        int bitstream = 0;
        long r = ov_read(file_.get(), out + done, size - done, 0, 2, 1, &bitstream);
        if (r == 0) break;
        if (r == OV_HOLE) continue;  // a gap in the data; decoding resumes after it
        if (r < 0) throw io::IOException("");
        done += static_cast<int>(r);
    }
    return done;
}

}  // namespace detail
}  // namespace audio

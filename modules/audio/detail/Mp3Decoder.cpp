// mpg123 feed-mode decoder. The library is initialised by the first live decoder
// and shut down with the last one; decoders may be destroyed on the audio thread,
// so the count is kept under a lock.
#include <audio/detail/Mp3Decoder.h>

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <io/IOException.h>
#include <lang/Format.h>

namespace audio {
namespace detail {

namespace {

constexpr size_t FEED_BYTES = 2048;

std::mutex libraryLock;
int liveCount = 0;  // guarded by libraryLock

[[noreturn]] void fail(const char* text, io::InputStream& in) {
    throw io::IOException(lang::Format(text, in.name()));
}

void acquireLibrary(io::InputStream& in) {
    std::lock_guard<std::mutex> guard(libraryLock);
    if (liveCount == 0 && mpg123_init() != MPG123_OK)
        fail("Failed to initialize MPG123 while reading {0}", in);
    ++liveCount;
}

void releaseLibrary() {
    std::lock_guard<std::mutex> guard(libraryLock);
    if (--liveCount == 0) mpg123_exit();
}

}  // namespace

int liveMp3Decoders() {
    std::lock_guard<std::mutex> guard(libraryLock);
    return liveCount;
}

Mp3Decoder::Mp3Decoder(io::InputStream& in) : in_(in), start_(in.tell()), lastResult_(MPG123_NEW_FORMAT) {
    acquireLibrary(in);
    try {
        int err = MPG123_OK;
        handle_ = mpg123_new(nullptr, &err);
        if (!handle_ || err != MPG123_OK) fail("Failed to allocate MPG123 while reading {0}", in);
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        if (mpg123_open_feed(handle_) != MPG123_OK) fail("Failed to open MPG123 feed while reading {0}", in);

        unsigned char feed[FEED_BYTES];
        for (;;) {
            size_t n = in.read(feed, sizeof feed);
            if (n == 0) fail("Failed to read MP3 header while reading {0}", in);
            size_t done = 0;
            int r = mpg123_decode(handle_, feed, n, nullptr, 0, &done);
            if (r == MPG123_NEW_FORMAT) break;
            if (r != MPG123_NEED_MORE) fail("Failed to read MP3 header while reading {0}", in);
        }

        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK)
            fail("Failed to read MP3 header while reading {0}", in);
        format_.samplesPerSecond = static_cast<uint32_t>(rate);
        format_.channels = static_cast<uint32_t>(channels);
        if ((encoding & MPG123_ENC_8) == MPG123_ENC_8)
            format_.bitsPerSample = 8;
        else if (encoding & MPG123_ENC_16)
            format_.bitsPerSample = 16;
        else if (encoding & MPG123_ENC_32)
            format_.bitsPerSample = 32;
        else
            fail("Invalid bits per sample while reading {0}", in);
    } catch (...) {
        if (handle_) mpg123_delete(handle_);
        releaseLibrary();
        throw;
    }
}

Mp3Decoder::~Mp3Decoder() {
    mpg123_delete(handle_);
    releaseLibrary();
}

bool Mp3Decoder::restart() {
    mpg123_close(handle_);
    decoded_ = 0;
    ended_ = true;
    if (mpg123_open_feed(handle_) != MPG123_OK || !in_.seek(static_cast<long>(start_), SEEK_SET)) return false;
    ended_ = false;
    lastResult_ = MPG123_NEED_MORE;
    return true;
}

size_t Mp3Decoder::decode(unsigned char* out, size_t want) {
    size_t done = 0;
    unsigned char feed[FEED_BYTES];
    int r = lastResult_;
    // NEED_MORE feeds the next piece; a format change or a filled-but-not-full
    // answer decodes again from what is buffered, as long as that makes progress.
    while (done < want && !ended_) {
        size_t got = 0;
        if (r == MPG123_NEED_MORE) {
            const size_t n = in_.read(feed, sizeof feed);
            if (n == 0) {
                ended_ = true;
                break;
            }
            r = mpg123_decode(handle_, feed, n, out + done, want - done, &got);
        } else if (r == MPG123_NEW_FORMAT || r == MPG123_OK) {
            r = mpg123_decode(handle_, nullptr, 0, out + done, want - done, &got);
            if (got == 0 && r != MPG123_NEED_MORE) ended_ = true;
        } else {
            ended_ = true;  // MPG123_DONE or a decoding error: the data ends here
        }
        done += got;
    }
    lastResult_ = r;
    decoded_ += done;
    return done;
}

int Mp3Decoder::read(void* buffer, int offset, int size) {
    if (size <= 0 || offset < 0) return 0;
    const int64_t target = offset;
    // The decoder's state at a sample depends on the frames before it, so a read
    // elsewhere decodes its way there: from the stream's start when the target lies
    // behind (the library's own seek lands a frame or more away from the sample
    // and does not reset that state).
    if (target < decoded_ && !restart()) return 0;
    unsigned char skip[FEED_BYTES * 4];
    while (decoded_ < target) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(target - decoded_, sizeof skip));
        if (decode(skip, step) < step) return 0;
    }
    return static_cast<int>(decode(static_cast<unsigned char*>(buffer), static_cast<size_t>(size)));
}

}  // namespace detail
}  // namespace audio

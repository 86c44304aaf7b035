/*
 * Lets C callbacks use a C++ stream: attach() fixes the start, read() and seekTo() move position
 * along with the stream and keep its first exception in error, and rethrow() raises that
 * afterwards.
 */
#include <io/detail/ArchiveSource.h>

#include <climits>

#include <io/InputStream.h>

namespace io {
namespace detail {

void ArchiveSource::attach(InputStream* in) {
    stream = in;
    base = in->tell();
    position = 0;
    size = in->available();
    error = nullptr;
}

bool ArchiveSource::read(void* buffer, size_t& n) {
    if (!error) {
        try {
            n = stream->read(buffer, n);
            position += n;
            return true;
        } catch (...) {
            error = std::current_exception();
        }
    }
    n = 0;
    return false;
}

bool ArchiveSource::seekTo(long long target) {
    // base + target must fit the long that seek() takes; size is not a limit here.
    if (error || target < 0 || static_cast<uint64_t>(target) > LONG_MAX - base) return false;
    try {
        if (!stream->seek(static_cast<long>(base + target), 0)) return false;
    } catch (...) {
        error = std::current_exception();
        return false;
    }
    position = static_cast<uint64_t>(target);
    return true;
}

void ArchiveSource::rethrow() {
    if (error) {
        std::exception_ptr e = error;
        // Cleared before the throw, so that later reads and seeks are tried again.
        error = nullptr;
        std::rethrow_exception(e);
    }
}

}  // namespace detail
}  // namespace io

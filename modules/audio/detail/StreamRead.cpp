// Exact reads for the sound readers' headers.
#include <audio/detail/StreamRead.h>

#include <io/IOException.h>
#include <lang/Format.h>

namespace audio {
namespace detail {

void readExactly(io::InputStream& in, void* buffer, size_t n) {
    size_t got = in.read(buffer, n);
    if (got != n)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", n, in.name()));
}

}  // namespace detail
}  // namespace audio

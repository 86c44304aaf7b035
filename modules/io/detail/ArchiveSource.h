// An io::InputStream as the C archive libraries (minizip, the 7z reader) see it
// through their callbacks: positions relative to where the archive starts, and no
// exception crossing the C code. A stream's exception is kept, every later call
// fails, and rethrow() raises it once the library call has returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

namespace io {

class InputStream;

namespace detail {

struct ArchiveSource {
    InputStream* stream = nullptr;
    uint64_t base = 0;      // stream position where the archive starts
    uint64_t position = 0;  // relative to base
    uint64_t size = 0;      // available() at attach
    std::exception_ptr error;

    // Starts over on in at its current position.
    void attach(InputStream* in);
    // Reads up to n bytes into buffer and sets n to the count; false (n is 0) after
    // a stream exception, now or earlier.
    bool read(void* buffer, size_t& n);
    // Moves to target (relative to base); false for a target outside the stream's
    // reach, a refused seek or a stream exception.
    bool seekTo(long long target);
    // Throws the kept exception, if any, and forgets it.
    void rethrow();
};

}  // namespace detail
}  // namespace io

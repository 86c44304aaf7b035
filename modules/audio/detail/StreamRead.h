// Reads of an exact byte count, as the sound readers need for headers.
#pragma once

#include <cstddef>

#include <io/InputStream.h>

namespace audio {
namespace detail {

// One read of n bytes; a short count throws io::IOException
// "Failed to read {0} bytes from {1}".
void readExactly(io::InputStream& in, void* buffer, size_t n);

}  // namespace detail
}  // namespace audio

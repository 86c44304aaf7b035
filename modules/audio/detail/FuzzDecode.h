// One pass of a fuzz target over a sound reader: open the bytes as the given file
// format, read the decoded data (bounded) in pieces, read again at earlier and
// later offsets, and mix the clip into blocks of two output formats. Malformed
// input must end in lang::Exception (or io::IOException), never in a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {
namespace detail {

void fuzzDecode(const uint8_t* data, size_t size, int fileFormat);

}  // namespace detail
}  // namespace audio

// Reads what a stream reports as available into one byte vector.
#pragma once

#include <cstdint>
#include <vector>

#include <io/InputStream.h>

namespace io {

// As readAllText, into a zero-filled vector: a short read leaves zero bytes at the end.
std::vector<uint8_t> readAllBytes(InputStream* in);

}  // namespace io

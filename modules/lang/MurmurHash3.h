// MurmurHash3, x86 32-bit variant: the name hash of the identifier table, also
// used by the Lua binding.
#pragma once

#include <cstdint>

namespace lang {

// Hash of the bytes [begin, end) (length taken as 32 bits) with the given seed.
uint32_t murmurHash3(const uint8_t* begin, const uint8_t* end, uint32_t seed);

}  // namespace lang

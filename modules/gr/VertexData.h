// Conversion of vertex elements between any two vertex data formats, through four
// floats: integers are not scaled, half floats are exact IEEE binary16.
#pragma once

#include <cstddef>

#include <gr/VertexFormat.h>

namespace gr {

// Reads one element into out[0..3]; components the format lacks become 0. DF_NONE,
// the reserved format and unknown values write nothing.
void decodeVertexData(int fmt, const void* src, float out[4]);
// Writes one element from in[0..3]; components beyond the format's count are
// ignored. DF_NONE, the reserved format and unknown values write nothing.
void encodeVertexData(int fmt, void* dst, const float in[4]);
// Converts count elements; strides are in bytes.
void convertVertexData(void* dst, size_t dstStride, int dstFormat, const void* src,
                       size_t srcStride, int srcFormat, size_t count);

// IEEE binary16 <-> binary32 with round-half-away-from-zero on the way down.
float halfToFloat(uint16_t h);
uint16_t floatToHalf(float f);

}  // namespace gr

// Vertex format table, sizes, equality and element conversion.
#include <gr/VertexData.h>
#include <gr/VertexFormat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

using namespace gr;

// Pins down how a vertex format describes its components and how single elements and arrays are
// converted between formats. The format tests cover sizes, alignment, texture slots and the lookup
// tables. The data tests encode floats to bytes, decode them again, and finally run the array
// converter, whose results are compared with the element encoder. Many buffers are filled with a
// marker value first, so that both a missing write and an unwanted one become visible.
TEST(VertexFormat, SizesAlignmentAndTextureSlots) {
    VertexFormat f;
    EXPECT_EQ(f.getVertexSize(), 0u);
    EXPECT_EQ(f.getComponentAlignment(), 1u);
    f.setPositionFormat(DF_FLOAT3);
    f.addTextureCoordinateFormat(DF_FLOAT2);
    f.setDiffuseFormat(DF_BYTE4);
    // 12 + 8 + 4 bytes. Each size is already a multiple of 4, so the alignment set below does not
    // change the sum.
    EXPECT_EQ(f.getVertexSize(), 24u);
    EXPECT_EQ(f.getComponentFormat(DT_TEX0), DF_FLOAT2);
    EXPECT_EQ(f.getComponentFormat(DT_TEX1), DF_NONE);
    f.setComponentAlignment(4);
    EXPECT_EQ(f.getVertexSize(), 24u);

    VertexFormat s;
    s.setPositionFormat(DF_SHORT3);
    s.setComponentAlignment(4);
    // The 6 bytes of three shorts are rounded up to 8.
    EXPECT_EQ(s.getVertexSize(), 8u);

    VertexFormat t;
    for (VertexDataFormat f : {DF_FLOAT1, DF_FLOAT2, DF_HALF2, DF_FLOAT4}) t.addTextureCoordinateFormat(f);
    const VertexFormat before = t;
    // Each call takes the next free texture slot and there are four. A fifth one is ignored; the
    // tangent follows the last slot in the component order and must not receive it.
    t.addTextureCoordinateFormat(DF_HALF4);
    EXPECT_TRUE(t == before);
    EXPECT_EQ(t.getComponentFormat(DT_TEX3), DF_FLOAT4);
    EXPECT_EQ(t.getComponentFormat(DT_TANGENT), DF_NONE);
}

TEST(VertexFormat, EqualityIgnoresAlignment) {
    VertexFormat a, b;
    a.setPositionFormat(DF_FLOAT3);
    b.setPositionFormat(DF_FLOAT3);
    b.setComponentAlignment(4);
    // Formats that differ only in alignment compare equal although their vertex sizes may differ,
    // so equality alone does not prove that two memory layouts match.
    EXPECT_TRUE(a == b);
    b.setDiffuseFormat(DF_BYTE4);
    EXPECT_FALSE(a == b);
    // Neighbouring components keep their own formats, the half formats included.
    VertexFormat c;
    // Normal and diffuse are adjacent component numbers, so a format value spilling into its
    // neighbour would show here.
    c.setComponentFormat(DT_NORMAL, DF_FLOAT3);
    c.setComponentFormat(DT_DIFFUSE, DF_HALF4);
    EXPECT_EQ(c.getComponentFormat(DT_NORMAL), DF_FLOAT3);
    EXPECT_EQ(c.getComponentFormat(DT_DIFFUSE), DF_HALF4);
}

TEST(VertexFormat, ComponentAndFormatTables) {
    const char* names[] = {"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES",
                           "DT_NORMAL",   "DT_DIFFUSE",   "DT_SPECULAR",    "DT_TEX0",
                           "DT_TEX1",     "DT_TEX2",      "DT_TEX3",        "DT_TANGENT"};
    for (int c = 0; c < DT_COUNT; ++c) EXPECT_STREQ(VertexFormat::getComponentName(c), names[c]);
    // Both tables are indexed by format number. Entry 13 packs four components into 2 bytes, so
    // the size cannot be derived from the component count. Entries 17 to 19 are reserved and have
    // size and count 0.
    const int sizes[] = {0, 4, 2, 1, 8, 4, 2, 12, 6, 3, 16, 8, 4, 2, 4, 6, 8, 0, 0, 0};
    const int counts[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 2, 3, 4, 0, 0, 0};
    for (int f = 0; f < 20; ++f) {
        EXPECT_EQ(VertexFormat::getDataSize(f), static_cast<size_t>(sizes[f])) << f;
        EXPECT_EQ(VertexFormat::getComponentCount(f), counts[f]) << f;
    }
    EXPECT_EQ(VertexFormat::getAlignedDataSize(DF_BYTE3, 4), 4u);
    // Rounds up to the next multiple: 12 bytes at alignment 8 take 16. A format without data stays
    // at 0.
    EXPECT_EQ(VertexFormat::getAlignedDataSize(DF_FLOAT3, 8), 16u);
    EXPECT_EQ(VertexFormat::getAlignedDataSize(DF_NONE, 4), 0u);
}

namespace {

// Encodes one element into a marked 16-byte buffer, the size of the largest format, and returns
// just the bytes that belong to the format. A byte the encoder skipped would show up as 0xAA.
std::vector<uint8_t> encode(int fmt, float x, float y = 0, float z = 0, float w = 0) {
    std::vector<uint8_t> out(16, 0xAA);
    const float in[4] = {x, y, z, w};
    encodeVertexData(fmt, out.data(), in);
    out.resize(VertexFormat::getDataSize(fmt));
    return out;
}

uint16_t half(float f) { return floatToHalf(f); }

}  // namespace

TEST(VertexData, IntegerEncodingTruncatesAndKeepsLowBits) {
    EXPECT_EQ(encode(DF_BYTE4, 255, 128, 0, 255), (std::vector<uint8_t>{0xFF, 0x80, 0x00, 0xFF}));
    // The value is cut to an integer and its low byte kept, without clamping: -1 gives FF and 256
    // gives 00.
    EXPECT_EQ(encode(DF_BYTE2, -1.f, 256.f), (std::vector<uint8_t>{0xFF, 0x00}));
    // Truncation goes toward zero: -3.7 becomes -3, or FFFD, and 300.9 becomes 300, or 012C. The
    // low byte comes first in the expected bytes.
    EXPECT_EQ(encode(DF_SHORT2, -3.7f, 300.9f), (std::vector<uint8_t>{0xFD, 0xFF, 0x2C, 0x01}));
    // The four-component short format treats negatives differently from the two-component one:
    // -3.7 gives 0 here, not -3. Large values still keep their low 16 bits, so 65537 gives 1.
    EXPECT_EQ(encode(DF_SHORT4, -3.7f, 65537.f, 1.f, 0.f),
              (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0, 0}));
    // NaN and values beyond any integer give 0 instead of undefined behaviour.
    EXPECT_EQ(encode(DF_BYTE1, std::nanf("")), (std::vector<uint8_t>{0}));
    EXPECT_EQ(encode(DF_SHORT1, 1e30f), (std::vector<uint8_t>{0, 0}));

    float out[4] = {9, 9, 9, 9};
    const uint8_t bytes[] = {0xFF, 0x80, 0x00, 0xFF};
    decodeVertexData(DF_BYTE4, bytes, out);
    // Bytes decode as signed numbers, so a colour component encoded from 255 comes back as -1 and
    // does not survive the round trip.
    EXPECT_EQ(out[0], -1.f);
    EXPECT_EQ(out[1], -128.f);
    EXPECT_EQ(out[2], 0.f);
    EXPECT_EQ(out[3], -1.f);
    const int16_t shorts[] = {300, -2};
    decodeVertexData(DF_SHORT2, shorts, out);
    EXPECT_EQ(out[0], 300.f);
    EXPECT_EQ(out[1], -2.f);
    // Components the format lacks are set to 0; the last one still held -1 from the byte decoding
    // above.
    EXPECT_EQ(out[2], 0.f);
    EXPECT_EQ(out[3], 0.f);
}

TEST(VertexData, Packed5551) {
    const std::vector<uint8_t> e = encode(DF_PACKED5551, 31.9f, 1.f, 33.f, -0.5f);
    // x = 31, y = 1 << 5, z = 33 & 31 = 1 << 10; w truncates to 0, so bit 15 stays clear.
    EXPECT_EQ(e, (std::vector<uint8_t>{0x3F, 0x04}));
    const std::vector<uint8_t> w = encode(DF_PACKED5551, 0, 0, 0, -1.f);
    // Only the lowest bit of the truncated w is kept. -1 has that bit set, so it sets bit 15,
    // whereas the -0.5 above became 0.
    EXPECT_EQ(w, (std::vector<uint8_t>{0x00, 0x80}));
    float out[4];
    const uint16_t v = 0x8000 | 7 << 10 | 3 << 5 | 31;
    decodeVertexData(DF_PACKED5551, &v, out);
    // The packed fields decode as unsigned, so five set bits give 31 and the top bit gives 1.
    EXPECT_EQ(out[0], 31.f);
    EXPECT_EQ(out[1], 3.f);
    EXPECT_EQ(out[2], 7.f);
    EXPECT_EQ(out[3], 1.f);
}

TEST(VertexData, HalfFloatEncodingRounding) {
    struct Case {
        float in;
        uint16_t out;
    };
    // Values from 65520 up, halfway between the largest half 65504 and 65536, become infinity.
    // Negative zero and tiny negatives lose their sign and encode as 0x0000. A tie moves away from
    // zero, so 1 + 2^-11 gives 3C01, where rounding to even would give 3C00.
    const Case cases[] = {
        {0.f, 0x0000},       {-0.f, 0x0000},           {1.f, 0x3C00},   {-2.f, 0xC000},
        {65504.f, 0x7BFF},   {65520.f, 0x7C00},        {1e10f, 0x7C00}, {-1e10f, 0xFC00},
        {std::ldexp(1.f, -24), 0x0001},                {-1e-10f, 0x0000},
        {std::ldexp(1.f, -14), 0x0400},                // smallest normal
        {std::ldexp(1023.f, -24), 0x03FF},             // largest subnormal
        {1.f + std::ldexp(1.f, -11), 0x3C01},          // exactly half an ulp: away from zero
        {1.f + std::ldexp(1.f, -12), 0x3C00},          // below half an ulp
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
    };
    for (const Case& c : cases) EXPECT_EQ(half(c.in), c.out) << c.in;
    const uint16_t nan = half(std::nanf(""));
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    // A zero mantissa under a full exponent would mean infinity, so a NaN needs at least one
    // mantissa bit set.
    EXPECT_NE(nan & 0x03FF, 0);
    // A NaN whose payload sits below the kept bits still stays a NaN.
    uint32_t lowNanBits = 0x7F800001u;
    float lowNan;
    std::memcpy(&lowNan, &lowNanBits, 4);
    // Dropping the low 13 mantissa bits would leave none of this payload and turn the NaN into
    // infinity, so a low bit is set instead.
    EXPECT_EQ(half(lowNan), 0x7C01);
}

TEST(VertexData, HalfFloatDecodingIsExact) {
    EXPECT_EQ(halfToFloat(0x3C00), 1.f);
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.f, -24));
    EXPECT_EQ(halfToFloat(0x03FF), std::ldexp(1023.f, -24));
    EXPECT_EQ(halfToFloat(0x7BFF), 65504.f);
    EXPECT_TRUE(std::isinf(halfToFloat(0xFC00)) && halfToFloat(0xFC00) < 0);
    EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
    // Decoding keeps the sign of zero although encoding drops it, which is why the loop below
    // expects 0x8000 to come back as 0.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    // Every finite half survives a round trip.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        // A full exponent marks infinities and NaNs, which are not covered by this round trip.
        if ((h & 0x7C00) == 0x7C00) continue;
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<uint16_t>(h))), h == 0x8000 ? 0 : h) << h;
    }
}

TEST(VertexData, NoneAndReservedWriteNothing) {
    float out[4] = {5, 5, 5, 5};
    const uint8_t src[16] = {1};
    // No format, a reserved number and one beyond the table: each must leave the output untouched
    // in both directions.
    for (int f : {0, 17, 40}) {
        decodeVertexData(f, src, out);
        EXPECT_EQ(out[0], 5.f);
        uint8_t dst[4] = {7, 7, 7, 7};
        encodeVertexData(f, dst, out);
        EXPECT_EQ(dst[0], 7);
    }
}

TEST(VertexData, ConvertArrays) {
    // float3 -> float4 writes w = 0.
    const float p3[] = {1, 2, 3, 4, 5, 6};
    float p4[8];
    // These bytes are NaN patterns when read as floats, so a w of 0 must have been written by the
    // conversion.
    std::memset(p4, 0xFF, sizeof p4);
    convertVertexData(p4, 16, DF_FLOAT4, p3, 12, DF_FLOAT3, 2);
    EXPECT_EQ(p4[3], 0.f);
    EXPECT_EQ(p4[4], 4.f);
    EXPECT_EQ(p4[7], 0.f);

    // float4 colours -> byte4 (the batcher's path) matches the per-element encoder.
    // Values at the edges of the guard: negative, wrapping, NaN, infinities, the
    // 32- and 64-bit limits, the largest float below 2^31 (low byte 0x80).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float colors[] = {255,     128,      0,       255,     -1,         256,     12.9f,       300,
                            nan,     inf,      -inf,    -0.5f,   2147483648.f, -2147483648.f,
                            2147483520.f, -2147483520.f, 9.3e18f, -9.3e18f, 16777217.f, -257.9f};
    // 20 values make 5 colours. The division drops an incomplete last group, so values have to be
    // added in fours.
    constexpr size_t N = sizeof colors / sizeof colors[0] / 4;
    uint8_t packed[N * 4];
    convertVertexData(packed, 4, DF_BYTE4, colors, 16, DF_FLOAT4, N);
    uint8_t expected[N * 4];
    for (size_t i = 0; i < N; ++i) encodeVertexData(DF_BYTE4, expected + 4 * i, colors + 4 * i);
    for (size_t i = 0; i < N * 4; ++i) EXPECT_EQ(packed[i], expected[i]) << "component " << i;
    // Fixed numbers, because the loop above would also pass if both paths were wrong in the same
    // way. 2147483520 is 7FFFFF80 and its negative is 80000080, so both keep 80 as their low byte.
    EXPECT_EQ(packed[14], 0x80);
    EXPECT_EQ(packed[15], 0x80);

    // Equal formats with a wider destination stride copy element by element and
    // leave the gaps alone.
    uint8_t wide[16];
    std::memset(wide, 0xEE, sizeof wide);
    const uint16_t shorts[] = {1, 2, 3, 4};
    convertVertexData(wide, 8, DF_SHORT2, shorts, 4, DF_SHORT2, 2);
    EXPECT_EQ(wide[0], 1);
    EXPECT_EQ(wide[2], 2);
    // Elements are 4 bytes long and placed 8 apart, so bytes 4 to 7 and 12 to 15 keep the marker.
    EXPECT_EQ(wide[4], 0xEE);
    EXPECT_EQ(wide[8], 3);
    EXPECT_EQ(wide[12], 0xEE);
    // Packed strides: one block copy.
    uint16_t copy[4] = {};
    convertVertexData(copy, 4, DF_SHORT2, shorts, 4, DF_SHORT2, 2);
    EXPECT_EQ(std::memcmp(copy, shorts, sizeof copy), 0);

    // From an absent source the destination receives zeros.
    float z[2] = {9, 9};
    // The null source has stride 0 and no format, so the conversion must produce its zeros without
    // reading from it.
    convertVertexData(z, 8, DF_FLOAT2, nullptr, 0, DF_NONE, 1);
    EXPECT_EQ(z[0], 0.f);
    EXPECT_EQ(z[1], 0.f);
}

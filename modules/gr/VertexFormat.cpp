// Vertex format table and the per-component format fields.
#include <gr/VertexFormat.h>

#include <cstring>

namespace gr {

namespace {

struct DataFormatInfo {
    // Bytes per element.
    uint8_t size;
    uint8_t count;
};

// Indexed by data format value, in step with DECODERS and ENCODERS. Size does not always follow
// from count: {2, 4} is the packed format, with four components in two bytes.
constexpr DataFormatInfo FORMATS[DF_COUNT] = {
    {0, 0},  {4, 1}, {2, 1}, {1, 1}, {8, 2}, {4, 2}, {2, 2}, {12, 3}, {6, 3},
    {3, 3},  {16, 4}, {8, 4}, {4, 4}, {2, 4}, {4, 2}, {6, 3}, {8, 4}, {0, 0},
};

const char* const COMPONENT_NAMES[DT_COUNT] = {
    "DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES",
    "DT_NORMAL",   "DT_DIFFUSE",   "DT_SPECULAR",    "DT_TEX0",
    "DT_TEX1",     "DT_TEX2",      "DT_TEX3",        "DT_TANGENT",
};

}  // namespace

// Zeroed fields mean format 0, of size 0, so a new format has a vertex size of 0. Alignment 1 adds
// no padding.
VertexFormat::VertexFormat() : alignment_(1) { std::memset(fields_, 0, sizeof fields_); }

void VertexFormat::setComponentFormat(int component, VertexDataFormat fmt) {
    if (component < 0 || component >= DT_COUNT) return;
    fields_[component] = static_cast<uint8_t>(fmt);
}

VertexDataFormat VertexFormat::getComponentFormat(int component) const {
    if (component < 0 || component >= DT_COUNT) return DF_NONE;
    return static_cast<VertexDataFormat>(fields_[component]);
}

// Takes the first free texture slot, so the order of calls decides the index; once all four are
// used, the call changes nothing.
void VertexFormat::addTextureCoordinateFormat(VertexDataFormat fmt) {
    for (int c = DT_TEX0; c <= DT_TEX3; ++c) {
        if (getComponentFormat(c) == DF_NONE) {
            setComponentFormat(c, fmt);
            return;
        }
    }
}

size_t VertexFormat::getVertexSize() const {
    size_t size = 0;
    // With alignment 1, a DF_FLOAT3 position, DF_FLOAT2 coordinates and DF_BYTE4 colours take 12 +
    // 8 + 4 = 24 bytes.
    for (int c = 0; c < DT_COUNT; ++c) size += getAlignedDataSize(getComponentFormat(c), alignment_);
    return size;
}

bool VertexFormat::operator==(const VertexFormat& o) const {
    // Only the component formats are compared; alignment_ takes no part.
    return std::memcmp(fields_, o.fields_, sizeof fields_) == 0;
}

const char* VertexFormat::getComponentName(int component) {
    // An unknown component gives an empty string, not null.
    return component >= 0 && component < DT_COUNT ? COMPONENT_NAMES[component] : "";
}

size_t VertexFormat::getDataSize(int fmt) {
    return fmt >= 0 && fmt < DF_COUNT ? FORMATS[fmt].size : 0;
}

int VertexFormat::getComponentCount(int fmt) {
    return fmt >= 0 && fmt < DF_COUNT ? FORMATS[fmt].count : 0;
}

size_t VertexFormat::getAlignedDataSize(int fmt, size_t align) {
    // Rounds up to a multiple of align, which must be a power of two for the mask to work: size 6
    // with align 4 gives 9 & ~3 = 8. Size 0 stays 0, so absent components take no room.
    return (getDataSize(fmt) + align - 1) & ~(align - 1);
}

}  // namespace gr

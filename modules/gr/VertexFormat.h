// Vertex layout of a primitive: the data format of each of the twelve vertex
// components (0 = absent) and the byte alignment of each component. A field is a
// byte, not a nibble: DF_HALF4 (16) would not fit four bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gr {

// The component kinds; their names are also the attribute names of every GLSL
// program and the material parameter types from DT_POSITION on.
enum VertexComponent {
    DT_POSITION = 0,
    DT_POSITIONT,
    DT_BONEWEIGHTS,
    DT_BONEINDICES,
    DT_NORMAL,
    DT_DIFFUSE,
    DT_SPECULAR,
    DT_TEX0,
    DT_TEX1,
    DT_TEX2,
    DT_TEX3,
    DT_TANGENT,
    DT_COUNT
};

// Element formats of one component (integers little-endian).
enum VertexDataFormat {
    DF_NONE = 0,
    DF_FLOAT1,
    DF_SHORT1,
    DF_BYTE1,
    DF_FLOAT2,
    DF_SHORT2,
    DF_BYTE2,
    DF_FLOAT3,
    DF_SHORT3,
    DF_BYTE3,
    DF_FLOAT4,
    DF_SHORT4,
    DF_BYTE4,
    DF_PACKED5551,  // bits 0-4, 5-9, 10-14 and 15
    DF_HALF2,
    DF_HALF3,
    DF_HALF4,
    DF_RESERVED17,  // behaves as absent
    DF_COUNT
};

class VertexFormat {
public:
    VertexFormat();

    void setPositionFormat(VertexDataFormat fmt) { setComponentFormat(DT_POSITION, fmt); }
    void setDiffuseFormat(VertexDataFormat fmt) { setComponentFormat(DT_DIFFUSE, fmt); }
    // Takes the first free one of DT_TEX0..DT_TEX3; does nothing when all are used.
    void addTextureCoordinateFormat(VertexDataFormat fmt);
    // Any component 0 to 11 (others are ignored).
    void setComponentFormat(int component, VertexDataFormat fmt);
    VertexDataFormat getComponentFormat(int component) const;

    // n must be a power of two.
    void setComponentAlignment(size_t n) { alignment_ = n; }
    size_t getComponentAlignment() const { return alignment_; }

    // Sum of the aligned element sizes of the components present.
    size_t getVertexSize() const;

    // Compares the twelve format fields; the alignment is not compared.
    bool operator==(const VertexFormat& o) const;
    bool operator!=(const VertexFormat& o) const { return !(*this == o); }

    // "DT_POSITION" .. "DT_TANGENT"; component must be 0 to 11.
    static const char* getComponentName(int component);
    // Element size in bytes and component count; 0 for DF_NONE and from 17 on.
    static size_t getDataSize(int fmt);
    static int getComponentCount(int fmt);
    // The element size rounded up to a multiple of align (a power of two).
    static size_t getAlignedDataSize(int fmt, size_t align);

private:
    uint8_t fields_[DT_COUNT];
    size_t alignment_;
};

}  // namespace gr

// Drawable geometry made by a rendering context: a primitive type, a vertex layout,
// vertices, optional 16-bit indices, a material and draw ranges. Vertex data is
// written and read in any vertex data format and converted to the primitive's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Shader;

class Primitive : public ContextObject {
public:
    enum PrimitiveType {
        PRIM_POINT = 0,
        PRIM_LINE = 1,
        PRIM_LINESTRIP = 2,
        PRIM_TRI = 3,
        PRIM_TRISTRIP = 4,
        PRIM_TRIFAN = 5,
        // Quads of four vertices each (top left, top right, bottom left, bottom
        // right), drawn as the triangles (c0, c1, c2) and (c2, c1, c3).
        PRIM_QUAD = 6
    };

    Primitive() : ContextObject(OBJECT_PRIMITIVE) {}

    virtual void setShader(Shader* shader) = 0;
    // The two operations below occupy their slots; no back end gives them a meaning.
    virtual void reservedOperation0() {}
    virtual void reservedOperation1() {}
    // Named setters take count DF_FLOAT4 values, written from vertex first on.
    virtual void setPositions(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setUserVector0(const math::float4& v) = 0;
    virtual void setPositionsT(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setNormals(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setDiffuse(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setSpecular(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setTangents(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setBoneWeights(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setBoneIndices(size_t first, const math::float4* data, size_t count) = 0;
    virtual void setTexCoords(size_t first, int set, const math::float4* data, size_t count) = 0;
    virtual void setUserVector1(const math::float4& v) = 0;
    virtual void setVertexData(int component, size_t first, const void* src, int srcFormat,
                               size_t count) = 0;
    virtual void setIndexData(size_t first, const void* src, int indexSize, size_t count) = 0;
    virtual void setIndices(size_t first, const uint32_t* src, size_t count) = 0;
    virtual void compactBoneIndices() = 0;
    virtual void setBonePalette(const uint8_t* palette, size_t length) = 0;
    virtual void draw() = 0;
    virtual void reservedOperation2() {}
    virtual void getVertexDataPointer(int component, void** data, size_t* stride) = 0;
    virtual void getIndexDataPointer(void** data, size_t* stride) = 0;
    virtual void setFirstVertex(size_t v) = 0;
    virtual void setVertexEnd(size_t v) = 0;
    virtual void setFirstIndex(uint16_t i) = 0;
    virtual void setIndexEnd(uint16_t i) = 0;
    virtual void setBounds(const math::float3& a, const math::float3& b, float c) = 0;
    virtual size_t getFirstVertex() const = 0;
    virtual size_t getVertexEnd() const = 0;
    virtual uint16_t getFirstIndex() const = 0;
    virtual uint16_t getIndexEnd() const = 0;
    virtual const uint8_t* getBonePalette() const = 0;
    virtual int getPrimitiveType() const = 0;
    virtual uint8_t getBonePaletteSize() const = 0;
    virtual Shader* getShader() const = 0;
    virtual size_t getVertexCount() const = 0;
    virtual size_t getIndexCount() const = 0;
    virtual const VertexFormat& getVertexFormat() const = 0;
    // Named getters give count DF_FLOAT4 values from vertex first on.
    virtual void getPositions(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getNormals(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getDiffuse(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getSpecular(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getTangents(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getBoneWeights(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getBoneIndices(size_t first, math::float4* out, size_t count) const = 0;
    virtual void getTexCoords(size_t first, int set, math::float4* out, size_t count) const = 0;
    virtual void getVertexData(int component, size_t first, math::float4* out,
                               size_t count) const = 0;
    virtual void getIndices(size_t first, uint32_t* out, size_t count) const = 0;
    virtual bool isUserVector1Default() const = 0;
    virtual const math::float4& getUserVector1() const = 0;
    virtual const math::float4& getUserVector0() const = 0;
    virtual const math::float3& getBoundsA() const = 0;
    virtual const math::float3& getBoundsB() const = 0;
    virtual float getBoundsC() const = 0;
    virtual void createBuffers(const VertexFormat& format, size_t vertexCount, size_t indexCount) = 0;
    virtual void freeBuffers() = 0;
};

}  // namespace gr

// OpenGL ES 2 primitive: the memory primitive plus one buffer object per present
// component and one for the indices (filled on unlock), or, with usage 4 or
// without buffer-object support, drawing straight from the memory arrays. Draws
// with the attribute locations of the GLSL program in use. GL thread only. Reaches
// its context through the context's link: once the context is gone its data stays
// usable, but drawing throws gr::GraphicsException. Quad primitives (PRIM_QUAD)
// draw through the context's shared quad index pattern (detail/QuadIndices.h)
// and have no index array of their own.
#pragma once

#include <cstdint>
#include <vector>

#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <gr/gles2/detail/ContextLink.h>
#include <gr/gles2/detail/ListDrawCalls.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_ContextBase;
class GL_Shader_Platform;

class GL_Primitive : public DIPrimitive {
public:
    // Memory only: no buffer objects, drawing from the data block.
    static constexpr int USAGE_MEMORY = 4;

    // context may be null (no statistics, no triangle sorting). The format is used
    // with its component alignment set to 4. usage becomes USAGE_MEMORY when the
    // driver has no buffer objects.
    GL_Primitive(GL_ContextBase* context, int type, const VertexFormat& format, size_t vertexCount,
                 size_t indexCount, int usage);
    ~GL_Primitive() override;

    void setShader(Shader* shader) override { material_ = shader; }
    Shader* getShader() const override { return material_.ptr(); }
    int getPrimitiveType() const override { return type_; }
    int getUsage() const { return usage_; }

    void lock(int lockType) override { lockFlags_ = lockType; }
    // After a LOCK_WRITE lock (and not for usage 4) re-sends the indices (unless
    // LOCK_VERTICES_ONLY) and every present component to the buffer objects.
    void unlock() override;

    // Sorts the triangles when the material asks for it, then draws the draw
    // ranges (clamped to the data) and counts the draw in the context statistics.
    // Indexed draws whose range names a vertex past the vertex count draw nothing:
    // the driver would read past the arrays.
    void draw() override;

    void createBuffers(const VertexFormat& format, size_t vertexCount, size_t indexCount) override;
    void freeBuffers() override;

    uint32_t getIndexBuffer() const { return indexBuffer_; }
    uint32_t getVertexBuffer(int component) const {
        return component >= 0 && component < DT_COUNT ? vertexBuffers_[component] : 0;
    }

    // Whether the driver has buffer objects: OpenGL ES 2.0 or later, or one of the
    // vertex-buffer-object extensions. Refreshed by every constructor.
    static bool hasBufferObjects() { return bufferObjects_; }
    static bool detectBufferObjects();

private:
    // A non-indexed draw of count vertices from first in the calls that suit the
    // driver (see detail/ListDrawCalls.h); program: the one in use, may be null.
    void drawArrays(uint32_t mode, size_t first, size_t count, const GL_Shader_Platform* program);
    // Enables the program's attributes for the present components; returns how many.
    size_t bindAttributes(const GL_Shader_Platform* program);
    // Points the enabled attributes at the data from baseVertex on.
    void pointAttributes(size_t attributes, bool buffers, size_t baseVertex);
    // The quads from firstVertex on through the shared quad index pattern, in
    // windows of at most detail::MAX_QUADS_PER_CALL quads, each window's
    // attributes pointed at its first vertex (ES 2 has no base vertex).
    void drawQuads(size_t firstVertex, size_t quads, size_t attributes, bool buffers,
                   const GL_Shader_Platform* program);

    struct Attribute {
        int32_t location;
        int component;
        int count;
        uint32_t type;
    };

    lang::Ptr<detail::ContextLink> context_;
    lang::Ptr<Shader> material_;
    uint32_t indexBuffer_ = 0;
    uint32_t vertexBuffers_[DT_COUNT] = {};
    int type_;
    int lockFlags_ = 0;
    int usage_;
    // Scratch of drawArrays, kept so that steady drawing allocates nothing.
    std::vector<detail::VertexRange> calls_;
    std::vector<uint8_t> clipFlags_;
    // The attributes enabled by the draw in progress.
    Attribute attributes_[DT_COUNT] = {};

    static bool bufferObjects_;
};

}  // namespace gles2
}  // namespace gr

// Immediate drawing device of a rendering context: draws triangle lists straight
// from vertex data in client memory with a material, without a primitive. The
// context holds it by reference; the back end installs its own.
#pragma once

#include <gr/dev/VertexLayout.h>
#include <lang/Object.h>

namespace gr {

class Shader;

namespace dev {

class Device : public lang::Object {
public:
    ~Device() override = default;

    // The material to draw with; its first pass must have begun before
    // drawTriangles.
    virtual void setShader(Shader* shader) = 0;
    // triangleCount triangles of vertices described by layout; mode is a hint
    // back ends may ignore.
    virtual void drawTriangles(int mode, int triangleCount, const VertexLayout& layout,
                               const void* vertices) = 0;
};

}  // namespace dev
}  // namespace gr

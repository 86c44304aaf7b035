// The OpenGL ES 2 immediate drawing device: binds the caller's client-memory
// vertex elements to the attributes of the material's first program and draws one
// triangle list. GL thread only.
#pragma once

#include <gr/Shader.h>
#include <gr/dev/Device.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_Device : public dev::Device {
public:
    // Kept referenced until replaced, so a material released by its other holders
    // never leaves the device pointing at freed memory.
    void setShader(Shader* shader) override { shader_ = shader; }
    Shader* getShader() const { return shader_.ptr(); }
    // Draws with pass 0 of technique 0 of the material, which the caller has begun
    // (the program is in use); mode is ignored. Elements of another usage than
    // position, first texture set and colour, or whose attribute the program
    // lacks, are skipped. Nothing is drawn without a material that has a pass.
    void drawTriangles(int mode, int triangleCount, const dev::VertexLayout& layout,
                       const void* vertices) override;

private:
    lang::Ptr<Shader> shader_;
};

}  // namespace gles2
}  // namespace gr

// The OpenGL ES 2 immediate drawing device: binds the caller's client-memory
// vertex elements to the attributes of the material's first program and draws one
// triangle list. GL thread only.
#pragma once

#include <gr/dev/Device.h>

namespace gr {
namespace gles2 {

class GL_Device : public dev::Device {
public:
    void setShader(Shader* shader) override { shader_ = shader; }
    Shader* getShader() const { return shader_; }
    // Draws with pass 0 of technique 0 of the material, which the caller has begun
    // (the program is in use); mode is ignored. Elements of another usage than
    // position, first texture set and colour, or whose attribute the program
    // lacks, are skipped. Nothing is drawn without a material that has a pass.
    void drawTriangles(int mode, int triangleCount, const dev::VertexLayout& layout,
                       const void* vertices) override;

private:
    Shader* shader_ = nullptr;
};

}  // namespace gles2
}  // namespace gr

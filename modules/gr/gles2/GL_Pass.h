// One pass of an effect technique: a GLSL program and the render states it draws
// with. Copies share the program object. GL thread only.
#pragma once

#include <string>

#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_Pass : public lang::Object {
public:
    // Default states and a new, empty program object.
    explicit GL_Pass(const std::string& name);
    // Copies the states and the name; shares the program object.
    GL_Pass(const GL_Pass& other);
    GL_Pass& operator=(const GL_Pass&) = delete;
    ~GL_Pass() override;

    // A new pass made by the copy, for the caller to hold.
    GL_Pass* clone() const { return new GL_Pass(*this); }

    GL_State& getState() { return state_; }
    const GL_State& getState() const { return state_; }
    const std::string& getName() const { return name_; }
    GL_Shader_Platform* getProgram() const { return program_.ptr(); }

    // Throws gr::GraphicsException for a key or word outside the render-state table.
    void setRenderState(const std::string& key, const std::string& value) {
        state_.setRenderState(key, value);
    }

    // Makes the program object current, then applies the states without force.
    void begin();
    // No program object is current; OpenGL state is left as the pass set it.
    void end();

private:
    GL_State state_;
    std::string name_;
    lang::Ptr<GL_Shader_Platform> program_;
};

}  // namespace gles2
}  // namespace gr

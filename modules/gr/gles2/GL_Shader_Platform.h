// The GLSL program of one effect pass: compiles and links its two shaders, records
// where the engine's vertex attributes and the program's uniforms live, and sets
// uniforms through per-location caches so that unchanged values cost no GL call.
// Shared by reference between a pass and its clones. GL thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class Texture;

namespace gles2 {

class GL_Shader_Platform : public lang::Object {
public:
    struct Uniform {
        int32_t location;
        std::string name;  // cut at its first "["
    };

    GL_Shader_Platform();
    ~GL_Shader_Platform() override;
    GL_Shader_Platform(const GL_Shader_Platform&) = delete;
    GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;

    // Throw gr::GraphicsException with the compiler's log; name labels the source.
    uint32_t compileVertexShader(const std::string& source, const std::string& name);
    uint32_t compileFragmentShader(const std::string& source, const std::string& name);
    // Record the compiled shaders; a different shader recorded before linking is
    // deleted (a pass naming its source twice keeps only the last).
    void setVertexShader(uint32_t shader) { replace(vertexShader_, shader); }
    void setFragmentShader(uint32_t shader) { replace(fragmentShader_, shader); }
    // Throws gr::GraphicsException with the linker's log; the program stays 0.
    void link(uint32_t vertexShader, uint32_t fragmentShader);
    uint32_t getProgram() const { return program_; }

    // -1 when the program has no attribute of the component's name.
    int32_t getAttributeLocation(int component) const {
        return component >= 0 && component < DT_COUNT ? attributes_[component] : -1;
    }
    const std::vector<Uniform>& getUniforms() const { return uniforms_; }
    // First uniform of exactly that name, -1 when none.
    int32_t getUniformLocation(const char* name) const;

    // These assume the program is in use. Location -1 is ignored.
    void setFloat(int32_t location, float v);
    void setVector(int32_t location, const math::float4& v);
    // Engine matrices are row-major; sent transposed.
    void setMatrix(int32_t location, const math::float4x4& m);
    // Binds texture on unit (0..7, others are ignored) through GL_State::current.
    void setSampler(int32_t location, const Texture* texture, int unit);

    void setFloat(const char* name, float v) { setFloat(getUniformLocation(name), v); }
    void setVector(const char* name, const math::float4& v) { setVector(getUniformLocation(name), v); }
    void setMatrix(const char* name, const math::float4x4& m) { setMatrix(getUniformLocation(name), m); }
    void setSampler(const char* name, const Texture* texture, int unit) {
        setSampler(getUniformLocation(name), texture, unit);
    }
    // The matrix last sent through setMatrix to the uniform of that name (engine
    // layout); false when the program has no such uniform or nothing was sent.
    bool getSentMatrix(const char* name, math::float4x4* out) const;
    // count consecutive matrices in their own layout, not cached.
    void setMatrixArray(const char* name, const math::float4x4* matrices, size_t count);

    // The program object whose pass is being drawn (no GL call).
    static void setCurrent(GL_Shader_Platform* program) { current_ = program; }
    static void clearCurrent() { current_ = nullptr; }
    static GL_Shader_Platform* getCurrent() { return current_; }

private:
    void replace(uint32_t& slot, uint32_t shader);
    uint32_t compile(uint32_t kind, const std::string& source, const std::string& name);

    int32_t attributes_[DT_COUNT];
    uint32_t vertexShader_ = 0;
    uint32_t fragmentShader_ = 0;
    uint32_t program_ = 0;
    std::vector<Uniform> uniforms_;
    std::map<int32_t, float> floatCache_;
    std::map<int32_t, math::float4> vectorCache_;
    std::map<int32_t, math::float4x4> matrixCache_;
    std::map<int32_t, int> samplerCache_;

    static GL_Shader_Platform* current_;
};

}  // namespace gles2
}  // namespace gr

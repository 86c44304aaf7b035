// GLSL compile/link with driver logs, attribute and uniform tables, cached uniforms.
#include <gr/gles2/GL_Shader_Platform.h>

#include <algorithm>
#include <cstring>

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

// Builds a GLSL program from two shaders and then feeds its uniforms while skipping values GL
// already holds. Shaders are compiled first, recorded through the setters and passed to link,
// which fills the attribute and uniform tables that later name lookups search. The setters by name
// resolve to a location and compare with a cache kept per location and type. Uniform values belong
// to the program object, so these caches stay right while other programs are in use, provided that
// uniforms are changed only through this class.
GL_Shader_Platform* GL_Shader_Platform::current_ = nullptr;

namespace {

// The info log of a shader or program object (GetShaderiv/GetShaderInfoLog or
// their program forms), without its terminating NUL.
template <class GetIv, class GetLog>
std::string infoLog(GLuint object, GetIv getIv, GetLog getLog) {
    GLint logLength = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &logLength);
    // GL counts the terminating NUL in the log length but not in written: an 11-character log
    // reports 12, fills 12 bytes and is cut back to 11. An empty log still gets one byte, so that
    // &log[0] is writable.
    std::string log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
    GLsizei written = 0;
    getLog(object, static_cast<GLsizei>(log.size()), &written, &log[0]);
    log.resize(static_cast<size_t>(written > 0 ? written : 0));
    return log;
}

}  // namespace

GL_Shader_Platform::GL_Shader_Platform() {
    // 0 is a valid attribute location, so -1 has to mark a missing one until link fills the table.
    for (int32_t& a : attributes_) a = -1;
}

GL_Shader_Platform::~GL_Shader_Platform() {
    // Keeps getCurrent from returning a destroyed object.
    if (current_ == this) current_ = nullptr;
    for (uint32_t shader : {vertexShader_, fragmentShader_}) {
        if (!shader) continue;
        // GL only flags an attached shader for deletion, so it is detached first and the delete
        // takes effect at once. Before a successful link program_ is 0 and there is nothing to
        // detach from.
        if (program_) gl.DetachShader(program_, shader);
        gl.DeleteShader(shader);
    }
    if (program_) gl.DeleteProgram(program_);
}

uint32_t GL_Shader_Platform::compile(uint32_t kind, const std::string& source, const std::string& name) {
    const GLuint shader = gl.CreateShader(kind);
    const GLchar* text = source.data();
    // With the length passed explicitly, GL does not look for a terminating NUL in the source.
    const GLint length = static_cast<GLint>(source.size());
    gl.ShaderSource(shader, 1, &text, &length);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    // The log belongs to the shader object and has to be read before the object is deleted.
    const std::string log = infoLog(shader, gl.GetShaderiv, gl.GetShaderInfoLog);
    // The failed shader is of no further use.
    gl.DeleteShader(shader);
    throw GraphicsException(lang::Format(kind == GL_VERTEX_SHADER
                                             ? "Failed to compile vertex shader: {0}\n\n{1}"
                                             : "Failed to compile fragment shader: {0}\n\n{1}",
                                         name, log));
}

uint32_t GL_Shader_Platform::compileVertexShader(const std::string& source, const std::string& name) {
    return compile(GL_VERTEX_SHADER, source, name);
}

uint32_t GL_Shader_Platform::compileFragmentShader(const std::string& source, const std::string& name) {
    return compile(GL_FRAGMENT_SHADER, source, name);
}

void GL_Shader_Platform::link(uint32_t vertexShader, uint32_t fragmentShader) {
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, fragmentShader);
    gl.AttachShader(program, vertexShader);
    gl.LinkProgram(program);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    // A failed link throws before any member is written, so program_ and both tables keep their
    // earlier content. The shaders are only detached here; the destructor deletes those that were
    // recorded.
    if (!ok) {
        const std::string log = infoLog(program, gl.GetProgramiv, gl.GetProgramInfoLog);
        gl.DetachShader(program, fragmentShader);
        gl.DetachShader(program, vertexShader);
        gl.DeleteProgram(program);
        throw GraphicsException(lang::Format("Failed to link shader!\n\n{0}", log));
    }
    GLint valid = GL_FALSE;
    gl.ValidateProgram(program);
    gl.GetProgramiv(program, GL_VALIDATE_STATUS, &valid);

    for (int c = 0; c < DT_COUNT; ++c)
        attributes_[c] = gl.GetAttribLocation(program, VertexFormat::getComponentName(c));

    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // At least 32 bytes; longer names would otherwise come back cut and then not
    // be found by their location lookup.
    GLint maxLength = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<char> buffer(static_cast<size_t>(std::max<GLint>(maxLength, 32)));
    uniforms_.clear();
    for (GLint i = 0; i < count; ++i) {
        // Wiping the buffer each round keeps the tail of a longer previous name out of the strlen
        // fallback below.
        std::fill(buffer.begin(), buffer.end(), '\0');
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size,
                            &type, buffer.data());
        const size_t used = length > 0 ? std::min(static_cast<size_t>(length), buffer.size() - 1)
                                       : std::strlen(buffer.data());
        std::string name(buffer.data(), used);
        // GL reports an array uniform by its first element, so "bones[0]" is stored as "bones" and
        // callers look it up without an index. GL resolves the bare name to the location of
        // element 0.
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) name.resize(bracket);
        // The active index i is not a location, which is why each name is looked up again.
        uniforms_.push_back({gl.GetUniformLocation(program, name.c_str()), name});
    }
    program_ = program;
}

void GL_Shader_Platform::replace(uint32_t& slot, uint32_t shader) {
    // Once linked, the program may still have the old shader attached, so it is deleted only
    // before that. Recording the same shader twice leaves it alone.
    if (slot && slot != shader && !program_) gl.DeleteShader(slot);
    slot = shader;
}

int32_t GL_Shader_Platform::getUniformLocation(const char* name) const {
    if (!name) return -1;
    for (const Uniform& u : uniforms_)
        if (u.name == name) return u.location;
    return -1;
}

void GL_Shader_Platform::setFloat(int32_t location, float v) {
    if (location == -1) return;
    // A new cache entry starts at 0, which is also what GL gives a uniform after linking, so a
    // first setFloat of 0 rightly sends nothing.
    float& cached = floatCache_[location];
    if (cached != v) {
        cached = v;
        gl.Uniform1f(location, v);
    }
}

void GL_Shader_Platform::setVector(int32_t location, const math::float4& v) {
    if (location == -1) return;
    math::float4& cached = vectorCache_[location];
    if (cached != v) {
        cached = v;
        gl.Uniform4f(location, v.x, v.y, v.z, v.w);
    }
}

void GL_Shader_Platform::setMatrix(int32_t location, const math::float4x4& m) {
    if (location == -1) return;
    math::float4x4& cached = matrixCache_[location];
    bool same = true;
    for (int r = 0; r < 4 && same; ++r)
        for (int c = 0; c < 4; ++c) same = same && cached.m[r][c] == m.m[r][c];
    if (!same) {
        cached = m;
        // OpenGL ES 2 accepts only GL_FALSE for the transpose argument, so the matrix is
        // transposed here. The element m[0][3] moves to t.m[3][0], float 12 of the 16, which GL
        // reads as column 3, row 0.
        const math::float4x4 t = math::transpose(m);
        gl.UniformMatrix4fv(location, 1, GL_FALSE, &t.m[0][0]);
    }
}

bool GL_Shader_Platform::getSentMatrix(const char* name, math::float4x4* out) const {
    const int32_t location = getUniformLocation(name);
    // Uses find because operator[] would create an entry and make an unsent matrix look sent.
    // After setMatrixArray the entry holds the array's first element.
    const auto it = location == -1 ? matrixCache_.end() : matrixCache_.find(location);
    if (it == matrixCache_.end()) return false;
    if (out) *out = it->second;
    return true;
}

void GL_Shader_Platform::setSampler(int32_t location, const Texture* texture, int unit) {
    if (location == -1 || unit < 0 || unit >= GL_State::TEXTURE_UNITS) return;
    const GL_Texture* glTexture = dynamic_cast<const GL_Texture*>(texture);
    // A null texture, or one that is not a GL_Texture, gives name 0, which unbinds whatever the
    // unit held.
    const uint32_t name = glTexture ? glTexture->getTextureName() : 0;
    GL_State::bindTexture(unit, name);
    // The uniform stores the unit number and not the texture, so swapping textures on one unit
    // needs the bind above but no uniform call. A new entry starts at 0, the value GL also starts
    // with.
    int& cached = samplerCache_[location];
    if (cached != unit) {
        cached = unit;
        gl.Uniform1i(location, unit);
    }
}

void GL_Shader_Platform::setMatrixArray(const char* name, const math::float4x4* matrices, size_t count) {
    const int32_t location = getUniformLocation(name);
    if (location == -1 || count == 0 || !matrices) return;
    gl.UniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, &matrices[0].m[0][0]);
    // Element 0 shares the array's location with setMatrix: its cache entry must
    // hold what GL now holds there (sent untransposed, so the transpose in the
    // engine's layout), or a later setMatrix of the old value would be skipped.
    matrixCache_[location] = math::transpose(matrices[0]);
}

}  // namespace gles2
}  // namespace gr

// The one table through which the OpenGL ES 2 back end calls OpenGL. It starts
// with the library's functions; a test may replace entries (to record calls or to
// fake a driver answer) and must put the saved table back.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

// X(name) for every OpenGL ES 2 entry point the back end uses (gl prefix dropped).
#define GR_GLES2_FUNCTIONS(X)                                                                  \
    X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer)     \
    X(BindRenderbuffer) X(BindTexture) X(BlendEquation) X(BlendFunc) X(BufferData)              \
    X(BufferSubData) X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(CompileShader)          \
    X(CompressedTexImage2D) X(CopyTexImage2D) X(CreateProgram) X(CreateShader) X(CullFace) X(DeleteBuffers)       \
    X(DeleteFramebuffers) X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader)               \
    X(DeleteTextures) X(DepthFunc) X(DepthMask) X(DetachShader) X(Disable)                      \
    X(DisableVertexAttribArray) X(DrawArrays) X(DrawElements) X(Enable)                         \
    X(EnableVertexAttribArray) X(Finish) X(Flush) X(FramebufferRenderbuffer)                    \
    X(FramebufferTexture2D) X(FrontFace) X(GenBuffers) X(GenFramebuffers) X(GenRenderbuffers)   \
    X(GenTextures) X(GetActiveUniform) X(GetAttribLocation) X(GetError) X(GetIntegerv)          \
    X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) X(GetString)        \
    X(GetUniformLocation) X(LinkProgram) X(PixelStorei) X(ReadPixels) X(RenderbufferStorage)    \
    X(Scissor) X(ShaderSource) X(TexImage2D) X(TexParameteri) X(TexSubImage2D) X(Uniform1f)     \
    X(Uniform1i) X(Uniform4f) X(UniformMatrix4fv) X(UseProgram) X(ValidateProgram)              \
    X(VertexAttrib4f) X(VertexAttribPointer) X(Viewport)

namespace gr {
namespace gles2 {

struct GL_Functions {
#define GR_GLES2_DECLARE_FUNCTION(name) decltype(&::gl##name) name = &::gl##name;
    GR_GLES2_FUNCTIONS(GR_GLES2_DECLARE_FUNCTION)
#undef GR_GLES2_DECLARE_FUNCTION
};

// The process-wide table; used on the thread that owns the GL context.
extern GL_Functions gl;

}  // namespace gles2
}  // namespace gr

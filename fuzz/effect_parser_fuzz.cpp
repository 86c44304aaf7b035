// Fuzz target of the effect tokenizer and parser: text in, a material or an
// exception out. The input is the effect file, optionally followed by further
// files, each introduced by a line "@@ <name>" (shader sources, includes), read
// relative to the effect's folder "fx/". GL calls go to a table of fakes: shaders
// always compile and link, so the parser's own paths are what is explored.
#include "effect_fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <gr/gles2/Effect.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Shader.h>
#include <lang/Exception.h>

namespace {

using gr::gles2::gl;
using gr::gles2::GL_Functions;

void installFakeGL() {
    static bool done = false;
    if (done) return;
    done = true;
#define FAKE_GL(name)                                                              \
    gl.name = [](auto... a) -> decltype(GL_Functions().name(a...)) {               \
        return decltype(GL_Functions().name(a...))();                              \
    };
    GR_GLES2_FUNCTIONS(FAKE_GL)
#undef FAKE_GL
    static GLuint next = 1;
    gl.CreateShader = [](GLenum) -> GLuint { return next++; };
    gl.CreateProgram = []() -> GLuint { return next++; };
    gl.GetShaderiv = [](GLuint, GLenum, GLint* v) { *v = 1; };
    gl.GetProgramiv = [](GLuint, GLenum what, GLint* v) { *v = what == GL_ACTIVE_UNIFORMS ? 0 : 1; };
    gl.GetAttribLocation = [](GLuint, const GLchar*) -> GLint { return -1; };
    gl.GetUniformLocation = [](GLuint, const GLchar*) -> GLint { return -1; };
    gl.GetIntegerv = [](GLenum, GLint* v) { *v = 0; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installFakeGL();
    const std::map<std::string, std::string> files =
        splitEffectFiles(std::string(reinterpret_cast<const char*>(data), size), "fx/e.fx");
    const gr::gles2::EffectFileReader reader = effectFileReader(files);
    try {
        lang::Ptr<gr::gles2::GL_Shader> material = new gr::gles2::GL_Shader(nullptr, "e", "fx/e.fx", 0, reader);
        lang::Ptr<gr::Shader> copy = material->clone();
        copy->setTechnique("");
        for (int i = 0, n = copy->begin(); i < n; ++i) {
            copy->beginPass(i);
            copy->endPass();
        }
        copy->end();
    } catch (const lang::Exception&) {
    }
    return 0;
}

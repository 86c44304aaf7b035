// GLSL compile/link errors, attribute and uniform tables, uniform caches, and the
// passes and techniques built on program objects.
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_Technique.h>
#include <gr/gles2/GL_Texture.h>

#include <algorithm>
#include <functional>

#include "DrawHelper.h"
#include "GlTestSupport.h"

using namespace gr::gles2;
using grtest::GlRecorder;

namespace {

// GLSL linkers may drop inputs that do not affect the output, and a dropped name has no location.
// So main reads every declared attribute and uniform, with LIGHTS read at 2, the last index of its
// array of 3.
const char* const VS =
    "attribute vec3 DT_POSITION;\nattribute vec2 DT_TEX0;\nattribute vec4 DT_DIFFUSE;\n"
    "uniform mat4 TOTALTM;\nuniform vec4 LIGHTS[3];\nvarying vec4 c;\n"
    "void main() { c = DT_DIFFUSE * LIGHTS[2] + vec4(DT_TEX0, 0.0, 0.0);"
    " gl_Position = TOTALTM * vec4(DT_POSITION, 1.0); }\n";
const char* const FS =
    "precision mediump float;\nuniform float ALPHA_FACTOR;\nuniform sampler2D BASEMAP;\nvarying vec4 c;\n"
    "void main() { gl_FragColor = c * ALPHA_FACTOR + texture2D(BASEMAP, vec2(0.5)); }\n";

class ProgramTest : public grtest::GlTest {};

// Runs f and returns the message of the GraphicsException it throws, or an empty string if it
// throws nothing. Any other exception type passes through and fails the calling test. An empty
// result also fails the prefix checks below, because rfind then gives npos and not 0.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const gr::GraphicsException& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(ProgramTest, CompileAndLinkErrorsCarryTheLog) {
    lang::Ptr<GL_Shader_Platform> p = new GL_Shader_Platform;
    const std::string vs = errorOf([&] { p->compileVertexShader("void main() { nonsense; }", "bad.vsh"); });
    // rfind with start position 0 can only match at the beginning, so this is a starts-with test.
    // The size check after it shows that some log text follows the blank line.
    EXPECT_EQ(vs.rfind("Failed to compile vertex shader: bad.vsh\n\n", 0), 0u) << vs;
    EXPECT_GT(vs.size(), std::string("Failed to compile vertex shader: bad.vsh\n\n").size());
    const std::string fs = errorOf([&] { p->compileFragmentShader("precision mediump float; void main() {", "bad.fsh"); });
    EXPECT_EQ(fs.rfind("Failed to compile fragment shader: bad.fsh\n\n", 0), 0u) << fs;

    // Each of these two shaders compiles alone, but the fragment shader reads a varying that the
    // vertex shader does not declare, which only the linker can detect.
    const uint32_t v = p->compileVertexShader("void main() { gl_Position = vec4(0.0); }", "v");
    const uint32_t f = p->compileFragmentShader(
        "precision mediump float; varying vec4 missing; void main() { gl_FragColor = missing; }", "f");
    p->setVertexShader(v);
    p->setFragmentShader(f);
    const std::string link = errorOf([&] { p->link(v, f); });
    EXPECT_EQ(link.rfind("Failed to link shader!\n\n", 0), 0u) << link;
    EXPECT_GT(link.size(), std::string("Failed to link shader!\n\n").size());
    EXPECT_EQ(p->getProgram(), 0u);
}

TEST_F(ProgramTest, AttributesAndUniforms) {
    lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
    ASSERT_NE(p->getProgram(), 0u);
    EXPECT_GE(p->getAttributeLocation(gr::DT_POSITION), 0);
    EXPECT_GE(p->getAttributeLocation(gr::DT_TEX0), 0);
    EXPECT_GE(p->getAttributeLocation(gr::DT_DIFFUSE), 0);
    for (int c : {gr::DT_POSITIONT, gr::DT_NORMAL, gr::DT_TEX1, gr::DT_TANGENT})
        EXPECT_EQ(p->getAttributeLocation(c), -1) << c;
    // GL does not fix the order of active uniforms, so the names are sorted before the comparison.
    std::vector<std::string> names;
    for (const auto& u : p->getUniforms()) {
        names.push_back(u.name);
        EXPECT_GE(u.location, 0) << u.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA_FACTOR", "BASEMAP", "LIGHTS", "TOTALTM"}));
    // An array is stored under its bare name, LIGHTS. The form with [0] finds nothing, and the
    // lookup is case-sensitive.
    EXPECT_GE(p->getUniformLocation("LIGHTS"), 0);
    EXPECT_EQ(p->getUniformLocation("LIGHTS[0]"), -1);
    EXPECT_EQ(p->getUniformLocation("lights"), -1);
}

TEST_F(ProgramTest, UniformCachesSpareCalls) {
    lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
    // glUniform calls act on the program in use, so it is made current first, and before the
    // recorder starts so that this call is not counted.
    grtest::useProgram(p->getProgram());
    GlRecorder rec;
    p->setFloat("ALPHA_FACTOR", 0.f);  // equals the cache's start and the linked value
    EXPECT_TRUE(rec.calls.empty());
    p->setFloat("ALPHA_FACTOR", 0.5f);
    p->setFloat("ALPHA_FACTOR", 0.5f);
    EXPECT_EQ(rec.matching("Uniform1f").size(), 1u);
    // The second vector equals the cached one and is dropped; the third differs only in w, 5
    // against 4, and must be sent, so two of the three calls reach GL.
    p->setVector("LIGHTS", math::float4(1, 2, 3, 4));
    p->setVector("LIGHTS", math::float4(1, 2, 3, 4));
    p->setVector("LIGHTS", math::float4(1, 2, 3, 5));
    EXPECT_EQ(rec.matching("Uniform4f"), (std::vector<std::string>{
                                             "Uniform4f(" + std::to_string(p->getUniformLocation("LIGHTS")) + ", 1, 2, 3, 4)",
                                             "Uniform4f(" + std::to_string(p->getUniformLocation("LIGHTS")) + ", 1, 2, 3, 5)"}));
    math::float4x4 m(1.f);
    m.m[0][3] = 7.f;  // row 0, column 3: a translation in x
    p->setMatrix("TOTALTM", m);
    p->setMatrix("TOTALTM", m);
    EXPECT_EQ(rec.matching("UniformMatrix4fv").size(), 1u);
    // GL holds columns: element (column 3, row 0) is the engine's m[0][3].
    GLfloat stored[16];
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TOTALTM"), stored);
    // Flat index 12 is column 3 times 4 plus row 0. Had the matrix been sent without transposing,
    // the 7 would sit at index 3.
    EXPECT_EQ(stored[12], 7.f);
    EXPECT_EQ(stored[3], 0.f);
    // Names the program lacks cost nothing.
    rec.calls.clear();
    p->setFloat("NOPE", 1.f);
    p->setVector("NOPE", math::float4(1, 1, 1, 1));
    p->setMatrix("NOPE", m);
    p->setSampler("NOPE", nullptr, 3);
    p->setMatrixArray("NOPE", &m, 1);
    p->setFloat(-1, 2.f);
    EXPECT_TRUE(rec.calls.empty());
    // Matrix arrays are not cached.
    p->setMatrixArray("TOTALTM", &m, 1);
    p->setMatrixArray("TOTALTM", &m, 1);
    // Both calls go out although GL already holds m from the setMatrix calls above; the list was
    // cleared since, so only these two count.
    EXPECT_EQ(rec.matching("UniformMatrix4fv").size(), 2u);
}

TEST_F(ProgramTest, SamplersBindThroughTheStateRecord) {
    lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
    grtest::useProgram(p->getProgram());
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    GlRecorder rec;
    p->setSampler("BASEMAP", t.ptr(), 2);
    const std::string loc = std::to_string(p->getUniformLocation("BASEMAP"));
    // Unit 2 is GL_TEXTURE0 + 2 = 33984 + 2 = 33986, and 3553 is GL_TEXTURE_2D. The sampler
    // uniform takes the plain unit index 2, not the enum.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"ActiveTexture(33986)",
                                                   "BindTexture(3553, " + std::to_string(t->getTextureName()) + ")",
                                                   "Uniform1i(" + loc + ", 2)"}));
    EXPECT_EQ(GL_State::current.textures[2], t->getTextureName());
    rec.calls.clear();
    p->setSampler("BASEMAP", t.ptr(), 2);
    p->setSampler("BASEMAP", t.ptr(), 8);  // beyond the tracked units: ignored
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(ProgramTest, DestructionReleasesGLObjects) {
    uint32_t program = 0;
    {
        lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
        program = p->getProgram();
        // Made current so that the destructor has a pointer to clear; otherwise getCurrent would
        // go on returning a deleted object.
        GL_Shader_Platform::setCurrent(p.ptr());
        GlRecorder rec;
        p = nullptr;
        EXPECT_EQ(rec.matching("DetachShader").size(), 2u);
        EXPECT_EQ(rec.matching("DeleteShader").size(), 2u);
        EXPECT_EQ(rec.matching("DeleteProgram"), (std::vector<std::string>{"DeleteProgram(" + std::to_string(program) + ")"}));
    }
    EXPECT_EQ(GL_Shader_Platform::getCurrent(), nullptr);
}

TEST_F(ProgramTest, PassBeginEndAndSharing) {
    lang::Ptr<GL_Pass> pass = new GL_Pass("P");
    GL_Shader_Platform* program = pass->getProgram();
    const uint32_t v = program->compileVertexShader(VS, "v");
    const uint32_t f = program->compileFragmentShader(FS, "f");
    program->setVertexShader(v);
    program->setFragmentShader(f);
    program->link(v, f);
    // The pass state holds its own copy of the program name, so it is set by hand once link has
    // produced it.
    pass->getState().program = program->getProgram();
    pass->setRenderState("EnableBlending", "TRUE");
    pass->begin();
    EXPECT_EQ(GL_Shader_Platform::getCurrent(), program);
    EXPECT_EQ(GL_State::current.program, program->getProgram());
    // end clears the current platform object but leaves the GL program in use, which is why the
    // next begin of the same pass needs no GL call.
    pass->end();
    EXPECT_EQ(GL_Shader_Platform::getCurrent(), nullptr);
    EXPECT_EQ(GL_State::current.program, program->getProgram());
    {
        GlRecorder rec;
        pass->begin();  // everything matches already
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_EQ(GL_Shader_Platform::getCurrent(), program);
        pass->end();
        EXPECT_TRUE(rec.calls.empty());
    }

    lang::Ptr<GL_Technique> technique = new GL_Technique("T");
    EXPECT_EQ(technique->getPassCount(), 0u);
    technique->getPasses().push_back(pass);
    // The copy constructor makes new pass objects with the same name and state, but they point to
    // the same program object.
    lang::Ptr<GL_Technique> copy = new GL_Technique(*technique);
    ASSERT_EQ(copy->getPassCount(), 1u);
    EXPECT_NE(copy->getPass(0), pass.ptr());
    EXPECT_EQ(copy->getPass(0)->getName(), "P");
    EXPECT_EQ(copy->getPass(0)->getProgram(), program);
    EXPECT_TRUE(copy->getPass(0)->getState().blendEnabled);
    EXPECT_EQ(copy->getName(), "T");
    copy = nullptr;
    // Dropping the copy gives back its reference. The one left is the original pass's; the local
    // program variable is a raw pointer and does not count.
    EXPECT_EQ(program->refCount(), 1u);
    EXPECT_NE(program->getProgram(), 0u);
}

// The state record against the driver itself: after applies, sampler binds,
// texture creation, upload and deletion, program release and uniform setters,
// every cached value equals what glGet reports; the same through the context's
// operations (viewport, scissor, clear, batches, render targets, captures, buffer
// objects, the immediate device, resource release). Also the full render-state
// word table, all twelve attribute names and uniform names longer than 31 bytes.
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/dev/VertexLayout.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>

#include <string>
#include <vector>

#include "ContextTestSupport.h"
#include "DrawHelper.h"
#include "GlTestSupport.h"

using namespace gr::gles2;

namespace {

GLint integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// A capability with no entry in the map counts as off, which is also how GL starts for the four
// capabilities checked below. find is used because operator[] would insert an entry into the
// record under test.
bool cached(uint32_t cap) {
    auto it = GL_State::current.capabilities.find(cap);
    return it != GL_State::current.capabilities.end() && it->second;
}

// Every field of the current record that mirrors OpenGL, compared with the
// driver's answer. Queries go straight to the driver, not through the table. The
// viewport and scissor boxes only once the back end has set them (the record
// starts with boxes that mean "unknown").
void expectRecordMatchesDriver(const char* where, bool boxes = false) {
    SCOPED_TRACE(where);
    const GL_State& c = GL_State::current;
    for (uint32_t cap : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST})
        EXPECT_EQ(cached(cap), glIsEnabled(cap) == GL_TRUE) << "capability " << cap;
    EXPECT_EQ(c.cullFace, static_cast<uint32_t>(integer(GL_CULL_FACE_MODE)));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(c.depthWriteEnabled, mask == GL_TRUE);
    EXPECT_EQ(c.depthFunc, static_cast<uint32_t>(integer(GL_DEPTH_FUNC)));
    // The record keeps one source and one destination factor, while GL keeps them apart for colour
    // and alpha. Each is compared with both GL values, so a differing alpha factor in the driver
    // would show up.
    EXPECT_EQ(c.blendSrc, static_cast<uint32_t>(integer(GL_BLEND_SRC_RGB)));
    EXPECT_EQ(c.blendSrc, static_cast<uint32_t>(integer(GL_BLEND_SRC_ALPHA)));
    EXPECT_EQ(c.blendDst, static_cast<uint32_t>(integer(GL_BLEND_DST_RGB)));
    EXPECT_EQ(c.blendDst, static_cast<uint32_t>(integer(GL_BLEND_DST_ALPHA)));
    EXPECT_EQ(c.blendEquation, static_cast<uint32_t>(integer(GL_BLEND_EQUATION_RGB)));
    EXPECT_EQ(c.program, static_cast<uint32_t>(integer(GL_CURRENT_PROGRAM)));
    EXPECT_EQ(c.frontFace, static_cast<uint32_t>(integer(GL_FRONT_FACE)));
    EXPECT_EQ(c.arrayBuffer, static_cast<uint32_t>(integer(GL_ARRAY_BUFFER_BINDING)));
    EXPECT_EQ(c.elementArrayBuffer, static_cast<uint32_t>(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING)));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.clearColor[i], clear[i]) << "clear colour " << i;
    // GL_TEXTURE_BINDING_2D reports only the active unit, so the loop has to switch units in the
    // driver without telling the record. The active unit is saved here and put back after the
    // loop; otherwise the check itself would make activeTexture wrong for the next step.
    const GLint active = integer(GL_ACTIVE_TEXTURE);
    EXPECT_EQ(c.activeTexture, static_cast<uint32_t>(active));
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        EXPECT_EQ(c.textures[unit], static_cast<uint32_t>(integer(GL_TEXTURE_BINDING_2D))) << "unit " << unit;
    }
    glActiveTexture(static_cast<GLenum>(active));
    if (!boxes) return;
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    // GL answers with x, y, width and height, while gr::Rect takes the two corners: a GL box of
    // 10, 20, 100, 50 becomes Rect(10, 20, 110, 70).
    EXPECT_EQ(c.viewport, gr::Rect(box[0], box[1], box[0] + box[2], box[1] + box[3])) << "viewport";
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(c.scissor, gr::Rect(box[0], box[1], box[0] + box[2], box[1] + box[3])) << "scissor";
}

class StateCacheReview : public grtest::GlTest {};

const char* const VS =
    "attribute vec4 DT_POSITION;\nuniform mat4 TOTALTM;\nuniform mat4 BONES[2];\n"
    "void main() { gl_Position = TOTALTM * BONES[0] * BONES[1] * DT_POSITION; }\n";
const char* const FS =
    "precision mediump float;\nuniform sampler2D BASEMAP;\nuniform sampler2D BASEMAP1;\n"
    "void main() { gl_FragColor = texture2D(BASEMAP, vec2(0.5)) + texture2D(BASEMAP1, vec2(0.5)); }\n";

}  // namespace

TEST_F(StateCacheReview, RecordFollowsTheDriverThroughTheBackEnd) {
    // This test has applied nothing yet, so the record's starting values are compared with the
    // state the context begins with.
    expectRecordMatchesDriver("fresh context");
    GL_State().apply(true);
    expectRecordMatchesDriver("forced default");

    lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
    GL_State pass;
    // Puts the program in use when the state is applied. The setSampler calls further down depend
    // on it, because glUniform1i writes to the current program.
    pass.program = p->getProgram();
    // Apart from EnableCulling, which GL also starts with off, each word here differs from GL's
    // initial value, so GL's defaults alone cannot satisfy the comparison.
    const char* const states[][2] = {{"EnableCulling", "FALSE"},   {"CullFace", "FRONT"},
                                     {"EnableDepthMask", "FALSE"}, {"DepthFunc", "GEQUAL"},
                                     {"EnableBlending", "TRUE"},   {"BlendFuncSrc", "DST_COLOR"},
                                     {"BlendFuncDst", "SRC_ALPHA"}, {"BlendEquation", "FUNC_REVERSE_SUBTRACT"}};
    for (const auto& s : states) pass.setRenderState(s[0], s[1]);
    pass.apply(false);
    expectRecordMatchesDriver("pass applied");

    lang::Ptr<GL_Texture> a = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<GL_Texture> b = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    p->setSampler("BASEMAP", a.ptr(), 3);
    p->setSampler("BASEMAP1", b.ptr(), 5);
    expectRecordMatchesDriver("samplers on units 3 and 5");

    const uint8_t texels[64] = {};
    a->upload(0, 0, texels, 16, 0, 4, 4, img::SurfaceFormat::A8B8G8R8);
    expectRecordMatchesDriver("upload");

    // Created while units 3 and 5 hold textures, so a binding that creation changes without
    // telling the record shows here.
    lang::Ptr<GL_Texture> target = new GL_Texture(nullptr, 8, 8, 0, img::SurfaceFormat::A8B8G8R8, 8);
    expectRecordMatchesDriver("render target created");

    // Deleting a bound texture unbinds it in GL; the record must not keep its name,
    // or a new texture given the same name would never be bound.
    b = nullptr;
    expectRecordMatchesDriver("texture bound on unit 5 deleted");
    lang::Ptr<GL_Texture> c = new GL_Texture(nullptr, 4, 4, 0, img::SurfaceFormat::A8B8G8R8, 0);
    p->setSampler("BASEMAP1", c.ptr(), 5);
    expectRecordMatchesDriver("new texture on unit 5");

    // A program in use that is released stays current in GL until replaced.
    p = nullptr;
    expectRecordMatchesDriver("program in use released");
    // The released program is still current here, and GL frees its name only once another takes
    // its place, so q gets a different name and the apply below cannot be skipped as unchanged.
    lang::Ptr<GL_Shader_Platform> q = grtest::makeProgram(VS, FS);
    GL_State next;
    next.program = q->getProgram();
    next.apply(false);
    expectRecordMatchesDriver("next program");
}

TEST_F(StateCacheReview, UniformCachesHoldWhatTheProgramHolds) {
    lang::Ptr<GL_Shader_Platform> p = grtest::makeProgram(VS, FS);
    grtest::useProgram(p->getProgram());
    const int32_t bones = p->getUniformLocation("BONES");
    ASSERT_GE(bones, 0);
    math::float4x4 m(1.f);
    m.m[0][3] = 5.f;
    math::float4x4 other(2.f);
    // Element 0 of an array shares its location with the array: a matrix set
    // through the array must not leave the single-matrix cache believing GL still
    // holds the earlier value.
    p->setMatrix(bones, m);
    // Overwrites element 0 with the other matrix. Were the single-matrix cache still holding m,
    // the next setMatrix would be skipped, and the read-back would give 2 at index 0 and 0 at
    // index 12 in place of 1 and 5.
    p->setMatrixArray("BONES", &other, 1);
    p->setMatrix(bones, m);
    GLfloat stored[16];
    glGetUniformfv(p->getProgram(), bones, stored);
    EXPECT_EQ(stored[12], 5.f);  // column 3, row 0 of m
    EXPECT_EQ(stored[0], 1.f);
    // The array's own layout is what GL holds; setting its transpose costs nothing.
    grtest::GlRecorder rec;
    math::float4x4 shear(1.f);
    shear.m[1][0] = 3.f;
    p->setMatrixArray("BONES", &shear, 1);
    EXPECT_EQ(rec.matching("UniformMatrix4fv").size(), 1u);
    // setMatrixArray sends its floats as they lie, so the 3 in shear.m[1][0] lands at flat index
    // 4, which is column 1, row 0. setMatrix transposes: the 3 of the transposed matrix is at
    // m[0][1], which goes to the same index 4. GL already holds that value, so the call count
    // stays at 1.
    p->setMatrix(bones, math::transpose(shear));
    EXPECT_EQ(rec.matching("UniformMatrix4fv").size(), 1u);
    // An empty array sends nothing.
    p->setMatrixArray("BONES", nullptr, 0);
    EXPECT_EQ(rec.matching("UniformMatrix4fv").size(), 1u);
}

TEST(StateRecordReview, EveryRenderStateWord) {
    // The constants of the OpenGL ES 2 headers, written out.
    struct Case {
        const char* key;
        std::vector<std::pair<const char*, uint32_t>> words;
        uint32_t GL_State::*field;
    };
    const std::vector<Case> cases = {
        {"CullFace", {{"FRONT", 0x0404}, {"BACK", 0x0405}, {"FRONT_AND_BACK", 0x0408}}, &GL_State::cullFace},
        {"DepthFunc",
         {{"NEVER", 0x0200}, {"ALWAYS", 0x0207}, {"LESS", 0x0201}, {"LEQUAL", 0x0203}, {"EQUAL", 0x0202},
          {"GREATER", 0x0204}, {"GEQUAL", 0x0206}, {"NOTEQUAL", 0x0205}},
         &GL_State::depthFunc},
        {"BlendEquation", {{"FUNC_ADD", 0x8006}, {"FUNC_SUBTRACT", 0x800A}, {"FUNC_REVERSE_SUBTRACT", 0x800B}},
         &GL_State::blendEquation},
        {"BlendFuncSrc",
         {{"ZERO", 0}, {"ONE", 1}, {"DST_COLOR", 0x0306}, {"ONE_MINUS_DST_COLOR", 0x0307},
          {"SRC_ALPHA_SATURATE", 0x0308}, {"SRC_ALPHA", 0x0302}, {"ONE_MINUS_SRC_ALPHA", 0x0303},
          {"DST_ALPHA", 0x0304}, {"ONE_MINUS_DST_ALPHA", 0x0305}},
         &GL_State::blendSrc},
        {"BlendFuncDst",
         {{"ZERO", 0}, {"ONE", 1}, {"SRC_COLOR", 0x0300}, {"ONE_MINUS_SRC_COLOR", 0x0301}, {"SRC_ALPHA", 0x0302},
          {"ONE_MINUS_SRC_ALPHA", 0x0303}, {"DST_ALPHA", 0x0304}, {"ONE_MINUS_DST_ALPHA", 0x0305}},
         &GL_State::blendDst},
    };
    for (const Case& c : cases) {
        for (const auto& w : c.words) {
            // A new state for each word, so a value left by the previous word cannot make the
            // check pass.
            GL_State s;
            s.setRenderState(c.key, w.first);
            EXPECT_EQ(s.*c.field, w.second) << c.key << " " << w.first;
        }
        // The list ends where it ends: an empty word and a word of the other
        // factor list are refused.
        GL_State s;
        EXPECT_ANY_THROW(s.setRenderState(c.key, ""));
    }
    // The switches take exact words such as TRUE and FALSE; these other spellings throw and are
    // not quietly read as false.
    for (const char* key : {"EnableCulling", "EnableDepthTest", "EnableDepthMask", "EnableBlending"}) {
        GL_State s;
        EXPECT_ANY_THROW(s.setRenderState(key, "True"));
        EXPECT_ANY_THROW(s.setRenderState(key, "1"));
    }
    GL_State s;
    // Each word is valid only for the other factor: ONE_MINUS_SRC_COLOR belongs to the destination
    // list and ONE_MINUS_DST_COLOR to the source list. One shared word table would accept both.
    EXPECT_ANY_THROW(s.setRenderState("BlendFuncSrc", "ONE_MINUS_SRC_COLOR"));
    EXPECT_ANY_THROW(s.setRenderState("BlendFuncDst", "ONE_MINUS_DST_COLOR"));
    EXPECT_ANY_THROW(s.setRenderState("cullface", "BACK"));
}

TEST_F(StateCacheReview, AllTwelveAttributeNamesAndLongUniformNames) {
    // Indexed below by the gr::DT_ constants from 0 up to DT_COUNT, so the order must follow those
    // constants. OpenGL ES 2 guarantees only 8 vertex attributes, so linking this shader needs a
    // driver that offers at least 12.
    const char* names[] = {"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES",
                           "DT_NORMAL",   "DT_DIFFUSE",   "DT_SPECULAR",    "DT_TEX0",
                           "DT_TEX1",     "DT_TEX2",      "DT_TEX3",        "DT_TANGENT"};
    std::string vs;
    // Starts with a zero vector so that each name can be appended with a plus sign in front.
    // Reading all twelve in one sum keeps the linker from dropping any of them.
    std::string sum = "vec4(0.0)";
    for (const char* n : names) {
        vs += std::string("attribute vec4 ") + n + ";\n";
        sum += std::string(" + ") + n;
    }
    const std::string longName = "A_UNIFORM_NAME_OF_FORTY_CHARACTERS_LONG_";
    ASSERT_EQ(longName.size(), 40u);
    vs += "uniform float " + longName + ";\n";
    vs += "void main() { gl_Position = (" + sum + ") * " + longName + "; }\n";
    lang::Ptr<GL_Shader_Platform> p =
        grtest::makeProgram(vs.c_str(), "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    std::vector<int32_t> seen;
    for (int c = 0; c < gr::DT_COUNT; ++c) {
        const int32_t loc = p->getAttributeLocation(c);
        EXPECT_EQ(loc, glGetAttribLocation(p->getProgram(), names[c])) << names[c];
        EXPECT_GE(loc, 0) << names[c];
        for (int32_t other : seen) EXPECT_NE(loc, other) << names[c];
        seen.push_back(loc);
    }
    EXPECT_GE(p->getUniformLocation(longName.c_str()), 0);
    ASSERT_EQ(p->getUniforms().size(), 1u);
    EXPECT_EQ(p->getUniforms()[0].name, longName);
}

namespace {

class ContextStateReview : public grtest::ContextTest {};

}  // namespace

TEST_F(ContextStateReview, RecordFollowsTheDriverThroughTheContext) {
    using SF = img::SurfaceFormat;
    context_->setResourceTracking(true);
    expectRecordMatchesDriver("new context");
    context_->setViewport(gr::Rect(10, 20, 110, 70));
    context_->setScissorRect(gr::Rect(5, 6, 100, 90));
    expectRecordMatchesDriver("viewport and scissor", true);
    context_->setViewport(gr::Rect(0, 0, 128, 96));
    context_->clear(0xFF336699u, true, true, true);
    // Changes the front face from the one the context started with, so the comparison cannot pass
    // on the initial value alone.
    context_->invertFrontFace();
    expectRecordMatchesDriver("clear and front face", true);

    // Sprites of an alpha and an opaque image and the three shapes: four materials.
    lang::Ptr<gr::Image> a = context_->createImage(8, 8, 0, SF::A8B8G8R8, 0);
    lang::Ptr<gr::Image> b = context_->createImage(8, 8, 0, SF::R5G6B5, 0);
    // Captures by reference, so a and b are read at the time of the call and must both be set
    // then. The flush belongs to the set: the draws are batched, and the GL state they need is
    // complete only once the batch is sent.
    const auto sprites = [&] {
        a->draw(0, 0, 8, 8, 0, 0, 8, 8, nullptr, nullptr);
        b->draw(8, 0, 8, 8, 0, 0, 8, 8, nullptr, nullptr);
        context_->fillRect(0x80FF0000u, 0, 10, 8, 8, 0);
        context_->drawLine(0xFF00FF00u, 0, 20, 30, 20, 2);
        context_->fillCircle(0xFF0000FFu, 40, 40, 6);
        context_->flush();
    };
    sprites();
    expectRecordMatchesDriver("sprites and shapes", true);

    lang::Ptr<gr::Texture> target = context_->createTexture(32, 16, 0, SF::A8B8G8R8, 8);
    context_->setRenderTarget(target.ptr());
    context_->getDrawState().scissorRect = gr::Rect(2, 2, 30, 14);
    context_->clear(0xFF000000u, true, true, false);
    sprites();
    // Taken while the target is still set, and drawn below as 32 by 16, the target's size.
    lang::Ptr<gr::Image> shot = context_->captureScreen(nullptr);
    expectRecordMatchesDriver("a render target drawn into and captured", true);
    // A default-constructed DrawState supplies the starting scissor, so the small box used for the
    // target does not carry over to the screen.
    context_->getDrawState().scissorRect = gr::Context::DrawState().scissorRect;
    context_->setRenderTarget(nullptr);
    shot->draw(0, 0, 32, 16, 0, 0, 32, 16, nullptr, nullptr);
    context_->flush();
    expectRecordMatchesDriver("back on the screen", true);

    // A primitive with buffer objects, then the immediate device from client memory.
    gr::VertexFormat format;
    format.setPositionFormat(gr::DF_FLOAT3);
    format.setDiffuseFormat(gr::DF_BYTE4);
    lang::Ptr<gr::Primitive> primitive = context_->createPrimitive(gr::Primitive::PRIM_TRI, format, 4, 6, 0);
    {
        // The braces end the lock before the primitive is drawn; positions and indices are written
        // while it is held.
        gr::ContextObject::ScopedLock lock(primitive.ptr(), gr::ContextObject::LOCK_WRITE);
        // With the identity matrix set below as TOTALTM these are clip-space corners of the lower
        // left quarter of the viewport. Triangles 0 1 2 and 2 1 3 share the edge 1-2 and both run
        // counter-clockwise.
        const math::float4 corners[4] = {math::float4(-1, -1, 0, 1), math::float4(0, -1, 0, 1),
                                         math::float4(-1, 0, 0, 1), math::float4(0, 0, 0, 1)};
        const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
        primitive->setPositions(0, corners, 4);
        primitive->setIndices(0, indices, 6);
    }
    gr::Shader* material = context_->getVertexColorShader(false);
    material->setMatrix(gr::Shader::PARAM_TOTALTM, math::float4x4(1.f));
    primitive->setShader(material);
    const int passes = material->begin();
    ASSERT_GE(passes, 1);
    material->beginPass(0);
    primitive->draw();
    expectRecordMatchesDriver("buffer-object primitive", true);
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    gr::dev::VertexLayout layout;
    layout.stride = 12;
    gr::dev::VertexElement position;
    position.format = gr::dev::VertexElement::makeFormat(3, gr::dev::VertexElement::TYPE_FLOAT);
    position.usage = gr::dev::VertexElement::USAGE_POSITION;
    layout.elements = {position};
    context_->getDevice()->setShader(material);
    // vertices is client memory. With an array buffer bound, GL would read the pointer as an
    // offset into that buffer, so the binding left by the primitive has to be 0 for this draw, in
    // GL and in the record.
    context_->getDevice()->drawTriangles(0, 1, layout, vertices);
    material->endPass();
    material->end();
    expectRecordMatchesDriver("immediate device after buffer objects", true);
    // Binds the primitive's buffers again after the draw from client memory, so that the release
    // on the next line hits bound buffers: GL then resets those bindings to 0 and the record must
    // do the same.
    primitive->draw();
    primitive = nullptr;  // its buffers are bound
    expectRecordMatchesDriver("primitive released", true);

    b = nullptr;  // its texture was bound for drawing
    expectRecordMatchesDriver("image released", true);
    context_->releaseResources();
    expectRecordMatchesDriver("resources released", true);
    context_->restoreResources();
    // The same image object is drawn again with no new createImage call, so it must be usable once
    // restoreResources has run.
    a->draw(0, 0, 8, 8, 0, 0, 8, 8, nullptr, nullptr);
    context_->flush();
    expectRecordMatchesDriver("resources restored and drawn", true);
    a = shot = nullptr;
    target = nullptr;
    // Takes back the material set on the device earlier, so the last comparison runs with no
    // shader on it.
    context_->getDevice()->setShader(nullptr);
    expectRecordMatchesDriver("everything released", true);
}

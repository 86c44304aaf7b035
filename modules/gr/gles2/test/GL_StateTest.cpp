// Render-state parsing, apply with and without force, and the extension test.
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/isExtensionSupported.h>

#include "GlTestSupport.h"

using namespace gr::gles2;
using grtest::GlRecorder;

// Pins the starting values of a pass. The apply tests below depend on them, because a changed
// default alters which GL calls apply(false) has to make.
TEST(GL_State, DefaultsMirrorAFreshContext) {
    const GL_State s;
    EXPECT_TRUE(s.cullEnabled);
    EXPECT_EQ(s.cullFace, 0x0405u);
    EXPECT_TRUE(s.depthTestEnabled);
    EXPECT_TRUE(s.depthWriteEnabled);
    EXPECT_EQ(s.depthFunc, 0x0201u);
    EXPECT_FALSE(s.blendEnabled);
    EXPECT_EQ(s.blendEquation, 0x8006u);
    EXPECT_EQ(s.blendSrc, 1u);
    EXPECT_EQ(s.blendDst, 0u);
    EXPECT_EQ(s.program, 0u);
    EXPECT_TRUE(s.capabilities.empty());
    EXPECT_EQ(s.viewport, gr::Rect(-10000, -10000, 10000, 10000));
    EXPECT_EQ(s.scissor, gr::Rect(-10000, -10000, 10000, 10000));
    EXPECT_EQ(s.activeTexture, 0x84C0u);
    EXPECT_EQ(s.frontFace, 0x0901u);
    for (uint32_t t : s.textures) EXPECT_EQ(t, 0u);
}

TEST(GL_State, RenderStateKeysAndWords) {
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one table cover several fields: s.*c.field reads cullFace for
        // the first row and blendDst for the last.
        uint32_t GL_State::*field;
        uint32_t expected;
    };
    const Case cases[] = {
        {"CullFace", "FRONT_AND_BACK", &GL_State::cullFace, 0x0408},
        {"CullFace", "FRONT", &GL_State::cullFace, 0x0404},
        {"DepthFunc", "NEVER", &GL_State::depthFunc, 0x0200},
        {"DepthFunc", "NOTEQUAL", &GL_State::depthFunc, 0x0205},
        {"BlendEquation", "FUNC_REVERSE_SUBTRACT", &GL_State::blendEquation, 0x800B},
        {"BlendFuncSrc", "SRC_ALPHA_SATURATE", &GL_State::blendSrc, 0x0308},
        {"BlendFuncSrc", "ONE_MINUS_DST_ALPHA", &GL_State::blendSrc, 0x0305},
        {"BlendFuncDst", "ONE_MINUS_SRC_COLOR", &GL_State::blendDst, 0x0301},
        {"BlendFuncDst", "ZERO", &GL_State::blendDst, 0},
    };
    for (const Case& c : cases) {
        // A new state for each row keeps a value parsed for one row from satisfying the next.
        GL_State s;
        s.setRenderState(c.key, c.value);
        EXPECT_EQ(s.*c.field, c.expected) << c.key << " " << c.value;
    }
    // The three flags set to FALSE start out true and blending starts out false, so the values
    // checked at the end must come from parsing.
    GL_State s;
    s.setRenderState("EnableCulling", "FALSE");
    s.setRenderState("EnableDepthTest", "FALSE");
    s.setRenderState("EnableDepthMask", "FALSE");
    s.setRenderState("EnableBlending", "TRUE");
    s.setRenderState("EnableBlending", "FALSE");  // the last one wins
    s.setRenderState("EnableBlending", "TRUE");
    EXPECT_FALSE(s.cullEnabled);
    EXPECT_FALSE(s.depthTestEnabled);
    EXPECT_FALSE(s.depthWriteEnabled);
    EXPECT_TRUE(s.blendEnabled);
}

// Words are case-sensitive: "true" is refused although "TRUE" is accepted. Factors are checked per
// key, so SRC_ALPHA_SATURATE is valid as a source in the test above but refused as a destination.
// The message quotes the value when the key is known, otherwise the key.
TEST(GL_State, RenderStateErrors) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
        {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
        {"EnableBlending", "true", "Unsupported value \"true\""},
        {"CullFace", "back", "Unsupported value \"back\""},
        {"vertexshader", "a.vsh", "Unsupported key \"vertexshader\""},
        {"", "TRUE", "Unsupported key \"\""},
    };
    for (const Case& c : cases) {
        GL_State s;
        // Moves depthFunc from its default 0x0201 to 0x0207, so the check after the catch can tell
        // a kept field from one that the failing call reset.
        s.setRenderState("DepthFunc", "ALWAYS");
        try {
            s.setRenderState(c.key, c.value);
            // Reached only if nothing was thrown. ADD_FAILURE does not leave the loop, so the
            // remaining rows still run.
            ADD_FAILURE() << c.key;
        } catch (const gr::GraphicsException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(s.depthFunc, 0x0207u);  // earlier fields stay
    }
}

// The tests on this fixture call OpenGL through gl, while the plain TEST cases above work on the
// state record alone.
class GL_StateApply : public grtest::GlTest {};

// The record's claim about a new context, checked against the driver itself (the
// pass defaults cullEnabled/depthTestEnabled are not OpenGL's and are left out).
TEST_F(GL_StateApply, RecordMatchesAFreshDriver) {
    const GL_State s;
    // The -1 start becomes 0xFFFFFFFF after the cast, so a query that writes nothing cannot match
    // a field by accident.
    const auto integer = [](GLenum name) {
        GLint v = -1;
        gl.GetIntegerv(name, &v);
        return static_cast<uint32_t>(v);
    };
    EXPECT_EQ(s.cullFace, integer(GL_CULL_FACE_MODE));
    EXPECT_EQ(s.depthFunc, integer(GL_DEPTH_FUNC));
    EXPECT_EQ(s.blendEquation, integer(GL_BLEND_EQUATION_RGB));
    EXPECT_EQ(s.blendSrc, integer(GL_BLEND_SRC_RGB));
    EXPECT_EQ(s.blendDst, integer(GL_BLEND_DST_RGB));
    EXPECT_EQ(s.program, integer(GL_CURRENT_PROGRAM));
    EXPECT_EQ(s.activeTexture, integer(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(s.frontFace, integer(GL_FRONT_FACE));
    EXPECT_EQ(s.textures[0], integer(GL_TEXTURE_BINDING_2D));
    EXPECT_EQ(s.arrayBuffer, integer(GL_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(s.elementArrayBuffer, integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    // Starts at the opposite of the expected default, so an unanswered query fails the comparison.
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(s.depthWriteEnabled, depthMask == GL_TRUE);
    GLfloat clear[4] = {-1.f, -1.f, -1.f, -1.f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.clearColor[i], clear[i]);
    // An empty map counts every capability as disabled, as OpenGL starts.
    for (GLenum cap : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST}) EXPECT_FALSE(glIsEnabled(cap));
}

// Without force, a call is made only where the pass differs from GL_State::current. Against a
// fresh record that is culling (2884) and the depth test (2929). The second apply makes no calls
// because the first one stored its values in the record.
TEST_F(GL_StateApply, DefaultPassWithoutForceOnlyEnablesCullAndDepth) {
    GlRecorder rec;
    const GL_State pass;
    pass.apply(false);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Enable(2884)", "Enable(2929)"}));
    rec.calls.clear();
    pass.apply(false);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(GL_State::current.capabilities[GL_CULL_FACE]);
}

// Force re-sends the plain fields even when the record already agrees, but capabilities are still
// compared with the record. The first apply therefore makes 8 calls, and the second drops the two
// Enable calls and makes 6.
TEST_F(GL_StateApply, ForceCallsEverythingButKnownCapabilities) {
    GlRecorder rec;
    GL_State().apply(true);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Enable(2884)", "CullFace(1029)", "Enable(2929)",
                                                   "DepthMask(1)", "DepthFunc(513)", "BlendFunc(1, 0)",
                                                   "UseProgram(0)", "BlendEquation(32774)"}));
    rec.calls.clear();
    GL_State().apply(true);
    EXPECT_TRUE(rec.matching("Enable(").empty());
    EXPECT_TRUE(rec.matching("Disable(").empty());
    EXPECT_EQ(rec.calls.size(), 6u);
}

TEST_F(GL_StateApply, ChangesInOrderAndRecordsThem) {
    // Runs before the recorder exists, so its Enable calls stay out of the list. It also turns
    // culling on, which gives the later Disable(2884) something to switch off.
    GL_State().apply(false);
    GlRecorder rec;
    GL_State pass;
    pass.setRenderState("EnableBlending", "TRUE");
    pass.setRenderState("BlendFuncSrc", "SRC_ALPHA");
    pass.setRenderState("BlendFuncDst", "ONE_MINUS_SRC_ALPHA");
    pass.setRenderState("EnableCulling", "FALSE");
    pass.setRenderState("DepthFunc", "LEQUAL");
    pass.setRenderState("BlendEquation", "FUNC_SUBTRACT");
    pass.apply(false);
    // The order is that of apply, not of the setRenderState calls: blending was set first but
    // comes after culling and depth. Both factors share one BlendFunc, where 770 is 0x0302 and 771
    // is 0x0303. CullFace, DepthMask and UseProgram are missing because those fields did not
    // change.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Disable(2884)", "DepthFunc(515)", "Enable(3042)",
                                                   "BlendFunc(770, 771)", "BlendEquation(32778)"}));
    EXPECT_EQ(GL_State::current.blendSrc, 0x0302u);
    EXPECT_EQ(GL_State::current.blendDst, 0x0303u);
    EXPECT_FALSE(GL_State::current.capabilities[GL_CULL_FACE]);
    // Fields after the tenth are neither compared nor applied.
    rec.calls.clear();
    pass.viewport = gr::Rect(1, 2, 3, 4);
    pass.frontFace = GL_CW;
    pass.apply(false);
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(GL_StateApply, ExtensionIsAWholeWord) {
    grtest::GlTableGuard guard;
    grtest::FakeDriver::install(gl, "GL_OES_compressed_ETC1_RGB8_texture GL_OES_texture_npot", 0);
    // This is a prefix of a listed name and "texture_npot" below is a suffix of one, so a plain
    // substring search would wrongly accept both.
    EXPECT_FALSE(isExtensionSupported("GL_OES_compressed_ETC1"));
    EXPECT_TRUE(isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
    EXPECT_TRUE(isExtensionSupported("GL_OES_texture_npot"));
    EXPECT_FALSE(isExtensionSupported("texture_npot"));
    EXPECT_FALSE(isExtensionSupported(""));
    EXPECT_FALSE(isExtensionSupported(nullptr));
    EXPECT_FALSE(isExtensionSupported("GL_OES_texture_npot GL_OES_compressed_ETC1_RGB8_texture"));
    // A later occurrence qualifies after an earlier one that does not.
    grtest::FakeDriver::extensions() = "GL_A_long GL_A";
    // The first match, at offset 0, is followed by "_" and does not count. The search has to go on
    // to offset 10, where the end of the string closes the word. The new list is seen at once, so
    // an answer must not be cached between calls.
    EXPECT_TRUE(isExtensionSupported("GL_A"));
    grtest::FakeDriver::extensions() = "";
    EXPECT_FALSE(isExtensionSupported("GL_A"));
}

// Asks the real driver, with no fake installed, so the result depends on the machine running the
// tests. It explains why the PVRTC upload test has to fake its extension while the DXT test does
// not.
TEST_F(GL_StateApply, MesaOffersNoPVRTC) {
    EXPECT_TRUE(isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
    EXPECT_FALSE(isExtensionSupported("GL_IMG_texture_compression_pvrtc"));
}

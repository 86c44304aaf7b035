// The engine's own effect files (data/shaders) load from the bundle, compile and
// link on Mesa, and draw what their names say.
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <io/AppFolders.h>

#include <cstdlib>
#include <string>

#include "GlTestSupport.h"

using namespace gr::gles2;

namespace {

// Renders the engine's effects into a 2 x 2 pixel corner of a headless screen and compares the
// bytes read back with computed values or with another technique's output. A test loads a
// material, sets its textures and factors and passes it to draw(), which clears, begins the first
// pass, feeds four vertices and returns 16 RGBA bytes, top row first. Parameters stay on the
// material between draws, so a test changes just the one it is about. SetUp must run before
// load(), which needs both the bundle path and context_.
class BuiltInEffects : public grtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        const char* root = std::getenv("PLUMORA_SOURCE_DIR");
        // The environment variable wins over the path compiled in, so a built test can be pointed
        // at another checkout's data folder.
        if (!root) root = PLUMORA_SOURCE_ROOT;
        io::setBundlePath(std::string(root) + "/data/");
        context_ = new grtest::TestContext;
    }
    lang::Ptr<GL_Shader> load(const std::string& name) {
        return new GL_Shader(context_.ptr(), name, "shaders/" + name + ".fx", 0);
    }

    // Draws the device square over the top-left 2x2 pixels with the material's
    // first pass: texture sets cover the unit square, colours are bytes.
    std::vector<uint8_t> draw(GL_Shader& m, const uint8_t color[4]) {
        host_->bindScreen();
        // GL counts window rows from the bottom: on a screen 96 pixels high the top two rows start
        // at y = 94.
        gl.Viewport(0, host_->getHeight() - 2, 2, 2);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        GL_State::current.clearColor[0] = -1;  // the record no longer knows the clear colour
        static const float pos[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
        // The strip runs top left, top right, bottom left, bottom right, and uv (0, 0) sits at the
        // top left, so the first texel lands on the first pixel. The pixel centres fall at uv 0.25
        // and 0.75, the texel centres of a 2 x 2 texture, so even linear filtering returns one
        // unmixed texel.
        static const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
        uint8_t colors[16];
        for (int i = 0; i < 16; ++i) colors[i] = color[i % 4];
        m.setMatrix(gr::Shader::PARAM_TOTALTM, math::float4x4(1.f));
        EXPECT_EQ(m.begin(), 1);
        m.beginPass(0);
        const GL_Shader_Platform* p = GL_Shader_Platform::getCurrent();
        std::vector<GLuint> enabled;
        // A program without texture coordinates or colour reports a negative location and the
        // array is skipped, so one draw() serves all these materials. data is client memory that
        // GL reads at the draw call, which holds only while no array buffer is bound.
        auto attribute = [&](int component, GLint size, GLenum type, GLboolean norm, const void* data) {
            const int loc = p->getAttributeLocation(component);
            if (loc < 0) return;
            gl.EnableVertexAttribArray(static_cast<GLuint>(loc));
            gl.VertexAttribPointer(static_cast<GLuint>(loc), size, type, norm, 0, data);
            enabled.push_back(static_cast<GLuint>(loc));
        };
        attribute(gr::DT_POSITION, 3, GL_FLOAT, GL_FALSE, pos);
        attribute(gr::DT_TEX0, 2, GL_FLOAT, GL_FALSE, uv);
        attribute(gr::DT_TEX1, 2, GL_FLOAT, GL_FALSE, uv);
        attribute(gr::DT_DIFFUSE, 4, GL_UNSIGNED_BYTE, GL_TRUE, colors);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // colors lives on this function's stack; an attribute left enabled would still point there
        // in a later draw.
        for (GLuint loc : enabled) gl.DisableVertexAttribArray(loc);
        m.endPass();
        m.end();
        return host_->readPixels(0, 0, 2, 2);
    }

    // rgba must hold 16 bytes, four texels with the upper row first; a row takes 2 * 4 = 8 bytes.
    lang::Ptr<GL_Texture> texture(const std::vector<uint8_t>& rgba) {
        lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 2, 2, 0, img::SurfaceFormat::A8B8G8R8, 0);
        t->upload(0, 0, rgba.data(), 8, 0, 2, 2, img::SurfaceFormat::A8B8G8R8);
        return t;
    }

    lang::Ptr<grtest::TestContext> context_;
};

// Compares channel by channel, so a wanted 128 accepts 126 to 130 by default; lists of different
// lengths do not match.
bool near(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tolerance = 2) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(int(got[i]) - int(want[i])) > tolerance) return false;
    return true;
}

std::vector<uint8_t> repeat(std::vector<uint8_t> px, int n = 4) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), px.begin(), px.end());
    return out;
}

}  // namespace

TEST_F(BuiltInEffects, EveryOneLoadsCompilesAndLinks) {
    for (const char* name : {"2d-sprite", "2d-sprite-alpha", "2d-vertexcolor", "2d-vertexcolor-alpha",
                             "2d-sprite-alpha-masked", "2d-desaturate"}) {
        SCOPED_TRACE(name);
        lang::Ptr<GL_Shader> m = load(name);
        ASSERT_TRUE(m->hasTechnique("Default"));
        // An ASSERT, because the checks that follow dereference technique 0 and its pass.
        ASSERT_EQ(m->getTechnique(0)->getPassCount(), 1u);
        const GL_Pass* pass = m->getTechnique(0)->getPass(0);
        EXPECT_NE(pass->getState().program, 0u);
        EXPECT_GE(pass->getProgram()->getAttributeLocation(gr::DT_POSITION), 0);
        EXPECT_GE(pass->getProgram()->getUniformLocation("TOTALTM"), 0);
        EXPECT_FALSE(pass->getState().depthTestEnabled);
        EXPECT_FALSE(pass->getState().cullEnabled);
        // The expected blending is derived from the file name; 2d-desaturate is the one effect
        // here that blends without alpha in its name.
        const bool alpha = std::string(name).find("alpha") != std::string::npos ||
                           std::string(name) == "2d-desaturate";
        EXPECT_EQ(pass->getState().blendEnabled, alpha);
    }
}

TEST_F(BuiltInEffects, VertexColourMaterialsDraw) {
    const uint8_t red[4] = {255, 0, 0, 255};
    lang::Ptr<GL_Shader> opaque = load("2d-vertexcolor");
    opaque->setFloat("ALPHA_FACTOR", 1.f);
    // Full red at factor 1 needs no rounding, so the bytes must match exactly. At factor 0.5 the
    // product 255 * 0.5 = 127.5 can round either way, hence near() for the blended material.
    EXPECT_EQ(draw(*opaque, red), repeat({255, 0, 0, 255}));

    lang::Ptr<GL_Shader> blended = load("2d-vertexcolor-alpha");
    blended->setFloat("ALPHA_FACTOR", 0.5f);
    // Over a cleared (0, 0, 0, 0) screen: red * 0.5, alpha 0.5 * 0.5.
    EXPECT_TRUE(near(draw(*blended, red), repeat({128, 0, 0, 64})));
}

TEST_F(BuiltInEffects, SpriteMaterialsSampleTintAndDesaturate) {
    const lang::Ptr<GL_Texture> t = texture({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    const uint8_t white[4] = {255, 255, 255, 255};
    lang::Ptr<GL_Shader> sprite = load("2d-sprite");
    sprite->setTexture("BASEMAP", t.ptr());
    sprite->setFloat("ALPHA_FACTOR", 1.f);
    sprite->setFloat("COLOR_SATURATION", 1.f);
    EXPECT_TRUE(near(draw(*sprite, white), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    // Half-grey tint.
    const uint8_t grey[4] = {128, 128, 128, 255};
    // A full channel times 128 / 255 gives 128, the zero channels stay 0, and the tint's alpha of
    // 255 leaves alpha alone.
    EXPECT_TRUE(near(draw(*sprite, grey), {128, 0, 0, 255, 0, 128, 0, 255, 0, 0, 128, 255, 128, 128, 128, 255}));
    // Saturation 0 gives the luminance of each texel.
    sprite->setFloat("COLOR_SATURATION", 0.f);
    // The greys are 0.299 * 255 = 76 for red, 0.587 * 255 = 150 for green and 0.114 * 255 = 29 for
    // blue; white stays 255 because the weights add up to 1.
    EXPECT_TRUE(near(draw(*sprite, white), {76, 76, 76, 255, 150, 150, 150, 255, 29, 29, 29, 255, 255, 255, 255, 255}));

    lang::Ptr<GL_Shader> desaturate = load("2d-desaturate");
    desaturate->setTexture("BASEMAP", t.ptr());
    desaturate->setFloat("ALPHA_FACTOR", 1.f);
    desaturate->setFloat("COLOR_SATURATION", 1.f);  // ignored: always grey
    EXPECT_TRUE(near(draw(*desaturate, white), {76, 76, 76, 255, 150, 150, 150, 255, 29, 29, 29, 255, 255, 255, 255, 255}));
}

TEST_F(BuiltInEffects, MaskedSpriteTakesAlphaFromTheMask) {
    const lang::Ptr<GL_Texture> base = texture(repeat({0, 255, 0, 255}));
    // The 9s differ from the base colour, so a shader that took colour from the mask as well as
    // alpha would fail.
    const lang::Ptr<GL_Texture> mask = texture({9, 9, 9, 255, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 255});
    lang::Ptr<GL_Shader> m = load("2d-sprite-alpha-masked");
    m->setTexture("BASEMAP", base.ptr());
    m->setTexture("BASEMAP1", mask.ptr());
    m->setFloat("ALPHA_FACTOR", 1.f);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Where the mask's alpha is 0, blending leaves the cleared (0, 0, 0, 0), so the second and
    // third pixels are empty.
    EXPECT_TRUE(near(draw(*m, white), {0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255}));
}

TEST_F(BuiltInEffects, PlainSpriteTechniqueDrawsTheDefaultsPixelsAtFullSaturationAndAlpha) {
    // Texels and tints of odd values, translucent ones among them, so that any
    // rounding the skipped steps would add shows in some channel.
    const std::vector<std::vector<uint8_t>> texels = {
        {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255},
        {13, 77, 201, 128, 250, 3, 99, 7, 129, 130, 131, 254, 1, 2, 3, 1},
        {64, 191, 37, 200, 222, 111, 55, 33, 17, 240, 180, 90, 100, 100, 100, 100},
    };
    const uint8_t tints[][4] = {{255, 255, 255, 255}, {128, 64, 200, 255}, {255, 250, 3, 77}, {9, 99, 199, 250}};
    for (const char* name : {"2d-sprite", "2d-sprite-alpha"}) {
        SCOPED_TRACE(name);
        lang::Ptr<GL_Shader> m = load(name);
        ASSERT_TRUE(m->hasTechnique("Plain"));
        m->setFloat("ALPHA_FACTOR", 1.f);
        m->setFloat("COLOR_SATURATION", 1.f);
        for (const std::vector<uint8_t>& rgba : texels) {
            const lang::Ptr<GL_Texture> t = texture(rgba);
            m->setTexture("BASEMAP", t.ptr());
            for (const uint8_t* tint : tints) {
                m->setTechnique("Default");
                const std::vector<uint8_t> reference = draw(*m, tint);
                m->setTechnique("Plain");
                // Exact equality instead of near(): both techniques must give the same bytes for
                // one to stand in for the other.
                EXPECT_EQ(draw(*m, tint), reference) << int(tint[0]) << "," << int(tint[3]);
            }
        }
        // The plain program really skips the steps: away from 1 it differs, which
        // is why the batcher picks it only at 1.
        const lang::Ptr<GL_Texture> t = texture(texels[0]);
        // The first texel set has pure colours, on which saturation shows: at 0 the red texel
        // becomes 76, 76, 76 in Default, while Plain leaves it 255, 0, 0.
        m->setTexture("BASEMAP", t.ptr());
        m->setFloat("COLOR_SATURATION", 0.f);
        m->setTechnique("Default");
        const std::vector<uint8_t> grey = draw(*m, tints[0]);
        m->setTechnique("Plain");
        EXPECT_NE(draw(*m, tints[0]), grey);
    }
}

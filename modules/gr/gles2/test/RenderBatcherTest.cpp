// The render batcher on a real context: batch-break rules, one draw per material
// pass, statistics, what reaches the shared primitive and the material, and the
// state after a failed flush.
#include <gr/Primitive.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>
#include <gr/gles2/GL_Shader.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ContextTestSupport.h"

using grtest::GlRecorder;
using math::float2;
using math::float3;
using math::float4;
using SF = img::SurfaceFormat;

namespace {

// Row by row, not around the outline: top left, top right, bottom left, bottom right. The last two
// corners also serve as a line along the bottom edge.
const float3 QUAD[4] = {float3(-0.5f, 0.5f, 0.f), float3(0.5f, 0.5f, 0.f), float3(-0.5f, -0.5f, 0.f),
                        float3(0.5f, -0.5f, 0.f)};
// v grows downwards, so the top left corner has (0, 0) and the third corner (0, 1).
const float2 UV[4] = {float2(0, 0), float2(1, 0), float2(0, 1), float2(1, 1)};

// Gives each test two images of the same size and format, which differ only in identity, so
// switching between them changes nothing but the texture. Their texels are never filled: tests
// using them look at calls, counts and parameters, not at colours.
class RenderBatcherTest : public grtest::ContextTest {
protected:
    void SetUp() override {
        // First, because the base makes the context_ that the following lines use.
        ContextTest::SetUp();
        a_ = context_->createImage(4, 4, 0, SF::A8B8G8R8, 0);
        b_ = context_->createImage(4, 4, 0, SF::A8B8G8R8, 0);
        material_ = context_->getSpriteShader(true);
    }
    // Released while the context (and its GL context) still exist, as the game does.
    void TearDown() override {
        a_ = b_ = nullptr;
        ContextTest::TearDown();
    }
    // Null colours are not the same as white ones: whether a quad has colours decides which others
    // it can share a batch with.
    void addImageQuad(gr::Image* image, const float4* colours = nullptr) {
        batcher().add(gr::RenderBatcher::TYPE_IMAGE, material_, QUAD, UV, colours, image);
    }
    lang::Ptr<gr::Image> a_, b_;
    gr::Shader* material_ = nullptr;
};

// A material whose pass fails, counting the ends of passes and of the material.
class FailingMaterial : public gr::gles2::GL_Shader {
public:
    // reader is static, so it can be called here, before any part of the object has been built.
    FailingMaterial(gr::gles2::GL_ContextBase* context, const grtest::MemoryFiles& files)
        : GL_Shader(context, "failing", "failing.fx", 0, reader(files)) {}
    // The pass is really opened before the exception leaves, so the flush has something to close
    // on its way out.
    void beginPass(int pass) override {
        GL_Shader::beginPass(pass);
        throw lang::Exception("pass failed");
    }
    void endPass() override {
        ++passEnds;
        GL_Shader::endPass();
    }
    // Counted apart from passEnds, since a failed flush has two levels to close: the pass and the
    // material.
    void end() override { ++ends; }
    int passEnds = 0;
    int ends = 0;

private:
    // The files are captured by value, so the material does not depend on the lifetime of the
    // MemoryFiles it was made from. An unknown path makes at() throw.
    static gr::gles2::EffectFileReader reader(const grtest::MemoryFiles& files) {
        return [files](const std::string& path) { return files.files.at(path); };
    }
};

}  // namespace

// Ten quads of four corners are 40 vertices; at two triangles each they need 20 triangles and 60
// indices. In the recorded call 4 is GL_TRIANGLES and 5123 is GL_UNSIGNED_SHORT.
TEST_F(RenderBatcherTest, TenQuadsOfOneImageAreOneIndexedDrawOfFortyVertices) {
    for (int i = 0; i < 10; ++i) addImageQuad(a_.ptr());
    EXPECT_EQ(batcher().getVertexCount(), 40u);
    EXPECT_EQ(batcher().getImage(), a_.ptr());
    GlRecorder rec;
    batcher().flush();
    EXPECT_EQ(rec.matching("Draw"), std::vector<std::string>{"DrawElements(4, 60, 5123, p)"});
    const gr::Context::Statistics& s = context_->getStatistics();
    EXPECT_EQ(s.quadsBatched, 10u);
    EXPECT_EQ(s.batchesFlushed, 1u);
    EXPECT_EQ(s.primitivesDrawn, 1u);
    EXPECT_EQ(s.verticesDrawn, 40u);
    EXPECT_EQ(s.trianglesDrawn, 20u);
    // The flush leaves no vertices and no image behind, so the next quad starts a batch of its
    // own.
    EXPECT_EQ(batcher().getVertexCount(), 0u);
    EXPECT_EQ(batcher().getImage(), nullptr);
}

TEST_F(RenderBatcherTest, AlternatingImagesGiveOneBatchEach) {
    // Made before the quads are added, because add() itself draws the pending batch when the image
    // changes. Nine changes give nine draws and the final flush gives the tenth.
    GlRecorder rec;
    for (int i = 0; i < 10; ++i) addImageQuad(i % 2 ? b_.ptr() : a_.ptr());
    batcher().flush();
    EXPECT_EQ(context_->getStatistics().batchesFlushed, 10u);
    EXPECT_EQ(rec.matching("DrawElements(4, 6, 5123, p)").size(), 10u);
}

// Each case adds two quads and changes one thing in between: one batch means the change is
// tolerated, two that it forces a flush. Saturation and world matrix do not break a batch; alpha
// factor, scissor, the presence of colours and the material do.
TEST_F(RenderBatcherTest, BatchBreakRules) {
    // A reference to the context's live state, so assigning to it takes effect for the next quad.
    gr::Context::DrawState& state = context_->getDrawState();
    const float4 colours[4] = {float4(255, 255, 255, 255), float4(255, 255, 255, 255), float4(255, 255, 255, 255),
                               float4(255, 255, 255, 255)};
    gr::Shader* other = context_->getSpriteShader(false);
    const struct {
        const char* change;
        std::function<void()> between;
        bool colouredSecond;
        gr::Shader* secondMaterial;
        unsigned long batches;
    } cases[] = {
        {"colour saturation", [&] { state.colorSaturation = 0.25f; }, false, nullptr, 1},
        {"world matrix", [&] { state.worldMatrix = math::float4x4(2.f); }, false, nullptr, 1},
        {"alpha factor", [&] { state.alphaFactor = 0.5f; }, false, nullptr, 2},
        {"scissor", [&] { state.scissorRect.setRight(100); }, false, nullptr, 2},
        {"colours appear", [] {}, true, nullptr, 2},
        {"material", [] {}, false, other, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // State and counters start afresh so that a case counts only its own batches. The flush
        // ending the previous case has already emptied the batcher.
        state = gr::Context::DrawState();
        context_->getStatistics() = gr::Context::Statistics();
        addImageQuad(a_.ptr());
        c.between();
        batcher().add(gr::RenderBatcher::TYPE_IMAGE, c.secondMaterial ? c.secondMaterial : material_, QUAD, UV,
                      c.colouredSecond ? colours : nullptr, a_.ptr());
        // The pending batch keeps the state of its first quad.
        if (c.batches == 1) {
            // In the saturation case the live state says 0.25 by now, while the batch still has
            // the 1 it began with.
            EXPECT_EQ(batcher().getDrawState().colorSaturation, 1.f);
        }
        batcher().flush();
        EXPECT_EQ(context_->getStatistics().batchesFlushed, c.batches);
    }
    // The flushed batch drew with the saturation of its first quad.
    state = gr::Context::DrawState();
    addImageQuad(a_.ptr());
    state.colorSaturation = 0.25f;
    addImageQuad(a_.ptr());
    batcher().flush();
    EXPECT_EQ(material_->getFloat("COLOR_SATURATION"), 1.f);
    EXPECT_EQ(material_->getFloat("ALPHA_FACTOR"), 1.f);
    EXPECT_EQ(material_->getTexture("BASEMAP"), a_->getTexture());
}

// With nothing pending a flush makes no GL call at all, not even to set state. A quad without a
// material is dropped by add() rather than kept until the flush.
TEST_F(RenderBatcherTest, EmptyFlushDrawsNothing) {
    GlRecorder rec;
    batcher().flush();
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(context_->getStatistics().batchesFlushed, 0u);
    batcher().add(gr::RenderBatcher::TYPE_IMAGE, nullptr, QUAD, UV, nullptr, a_.ptr());  // no material
    EXPECT_EQ(batcher().getVertexCount(), 0u);
}

TEST_F(RenderBatcherTest, ColoursReachThePrimitiveAsBytesAndMatricesTheMaterial) {
    const float4 colours[4] = {float4(255, 255, 255, 128), float4(0, 0, 0, 0), float4(1, 2, 3, 4),
                               float4(255, 0, 0, 255)};
    // Each matrix departs from the identity in a different element, so a mix-up shows. The order
    // of projection and view shows as well: the 2 and the 3 give a 6 in the product one way round
    // and leave a 3 the other way.
    math::float4x4 projection(1.f), view(1.f), world(1.f);
    projection.m[0][0] = 2.f;
    view.m[0][3] = 3.f;
    world.m[1][1] = 5.f;
    context_->setProjection(projection);
    context_->setView(view);
    // Set before the quad is added, as a batch keeps the draw state of its first quad.
    context_->getDrawState().worldMatrix = world;
    addImageQuad(a_.ptr(), colours);
    batcher().flush();
    // This must describe the same layout the batcher used. Only then does the lookup below find
    // the primitive already filled, which the unchanged count of 1 confirms; another format would
    // give a new, empty one.
    gr::VertexFormat f;
    f.setPositionFormat(gr::DF_FLOAT3);
    f.addTextureCoordinateFormat(gr::DF_FLOAT2);
    f.setDiffuseFormat(gr::DF_BYTE4);
    ASSERT_EQ(context_->getSharedPrimitiveCount(), 1u);
    gr::Primitive* p = context_->getSharedPrimitive(gr::Primitive::PRIM_QUAD, f, 4, 0);
    EXPECT_EQ(context_->getSharedPrimitiveCount(), 1u);
    EXPECT_EQ(p->getVertexEnd(), 4u);
    void* data = nullptr;
    p->getVertexDataPointer(gr::DT_DIFFUSE, &data, nullptr);
    // The corners in the order given.
    const uint8_t expected[16] = {0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 1, 2, 3, 4, 0xFF, 0, 0, 0xFF};
    // Channels run from 0 to 255 and keep their x, y, z, w order: 128 becomes 0x80, and the third
    // corner's (1, 2, 3, 4) becomes the bytes 1, 2, 3, 4.
    EXPECT_EQ(std::memcmp(data, expected, sizeof expected), 0);
    float4 uv[4];
    p->getTexCoords(0, 0, uv, 4);
    EXPECT_EQ(uv[2], float4(0, 1, 0, 0));
    EXPECT_EQ(uv[3], float4(1, 1, 0, 0));
    const math::float4x4 total = material_->getMatrix("TOTALTM");
    const math::float4x4 want = projection * view * world;
    // Compared bit for bit, which works because the expected product is formed from the same
    // simple values.
    EXPECT_EQ(std::memcmp(&total, &want, sizeof want), 0);
    EXPECT_EQ(material_->getMatrix("WORLDTM").m[1][1], 5.f);
    EXPECT_EQ(material_->getMatrix("VIEWTM").m[0][3], 3.f);
}

// A line takes only the first two corners it is given, so QUAD yields the top edge and QUAD + 2
// the bottom one. Both fit in one batch of four vertices, drawn with mode 1, GL_LINES.
TEST_F(RenderBatcherTest, LinesAreTwoVertexLineLists) {
    gr::Shader* shape = context_->getVertexColorShader(false);
    const float4 colours[2] = {float4(255, 0, 0, 255), float4(255, 0, 0, 255)};
    batcher().add(gr::RenderBatcher::TYPE_LINE, shape, QUAD, nullptr, colours, nullptr);
    batcher().add(gr::RenderBatcher::TYPE_LINE, shape, QUAD + 2, nullptr, colours, nullptr);
    EXPECT_EQ(batcher().getVertexCount(), 4u);
    // Vertex 2 is the start of the second line, directly after the two vertices of the first.
    EXPECT_EQ(batcher().getPositions()[2], QUAD[2]);
    GlRecorder rec;
    batcher().flush();
    EXPECT_EQ(rec.matching("Draw"), std::vector<std::string>{"DrawArrays(1, 0, 4)"});
    EXPECT_EQ(context_->getStatistics().batchesFlushed, 0u);  // only image batches count
}

TEST_F(RenderBatcherTest, AFailedFlushEndsThePassAndEmptiesTheBatch) {
    grtest::MemoryFiles files;
    files.files["failing.fx"] =
        "technique Default { pass P { VertexShader = v.vsh; PixelShader = f.fsh; } }";
    files.files["v.vsh"] = "attribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n";
    files.files["f.fsh"] = "void main() { gl_FragColor = vec4(1.0); }\n";
    // Held by a counted pointer so that the counters can still be read after the batcher has let
    // go of the material.
    lang::Ptr<FailingMaterial> failing = new FailingMaterial(context_.ptr(), files);
    batcher().add(gr::RenderBatcher::TYPE_IMAGE, failing.ptr(), QUAD, UV, nullptr, a_.ptr());
    // The exception reaches the caller, but only after the clean-up checked below: pass and
    // material each ended exactly once, and the batch emptied. If the batch stayed, the next flush
    // would run into the failing material again.
    EXPECT_THROW(batcher().flush(), lang::Exception);
    EXPECT_EQ(failing->passEnds, 1);
    EXPECT_EQ(failing->ends, 1);
    EXPECT_EQ(batcher().getVertexCount(), 0u);
    EXPECT_EQ(batcher().getMaterial(), nullptr);
    // The batcher is ready again.
    addImageQuad(a_.ptr());
    GlRecorder rec;
    batcher().flush();
    EXPECT_EQ(rec.matching("DrawElements(").size(), 1u);
}

TEST_F(RenderBatcherTest, ALongBatchDrawsTheSamePixelsAsQuadsDrawnOneByOne) {
    // 400 overlapping translucent quads (1,600 vertices): the long batch reaches GL
    // in several calls, quads straddling none of the cuts, in drawing order.
    gr::Shader* shape = context_->getVertexColorShader(true);
    const auto drawAll = [&](bool flushEach) {
        context_->clear(0xFF000000u, true, true, true);
        for (int i = 0; i < 400; ++i) {
            // Each quad is 0.3 by 0.4 and moves on by only 0.004 and 0.0035, so neighbours overlap
            // almost wholly. With an alpha of 96 the blended result depends on the order, and a
            // lost, doubled or swapped quad changes pixels.
            const float x = -1.f + 0.004f * static_cast<float>(i), y = 0.9f - 0.0035f * static_cast<float>(i);
            const float3 corners[4] = {float3(x, y, 0.f), float3(x + 0.3f, y, 0.f), float3(x, y - 0.4f, 0.f),
                                       float3(x + 0.3f, y - 0.4f, 0.f)};
            const float4 c(static_cast<float>(i * 37 % 256), static_cast<float>(i * 11 % 256),
                           static_cast<float>(255 - i % 256), 96.f);
            const float4 colours[4] = {c, c, c, c};
            batcher().add(gr::RenderBatcher::TYPE_SHAPE, shape, corners, nullptr, colours, nullptr);
            if (flushEach) batcher().flush();
        }
        // Draws the whole batch in the first run; in the one-by-one run nothing is pending any
        // more and it does nothing.
        batcher().flush();
        return pixels(0, 0, width_, height_);
    };
    context_->getStatistics() = gr::Context::Statistics();
    const std::vector<uint8_t> batched = drawAll(false);
    // Read before the second run adds to the counters. The batch counts as one primitive of 400
    // times 4 vertices, however many GL calls it was split into.
    EXPECT_EQ(context_->getStatistics().primitivesDrawn, 1u);
    EXPECT_EQ(context_->getStatistics().verticesDrawn, 1600u);
    const std::vector<uint8_t> oneByOne = drawAll(true);
    ASSERT_EQ(batched.size(), oneByOne.size());
    EXPECT_TRUE(batched == oneByOne);
    // The picture is not trivially empty: the last quad's colour shows at its corner.
    EXPECT_NE(batched[(static_cast<size_t>(height_ / 2) * width_ + width_ / 2) * 4], 0);
}

TEST_F(RenderBatcherTest, SpriteBatchesAtFullSaturationAndAlphaDrawWithThePlainTechniques) {
    auto* sprite = static_cast<gr::gles2::GL_Shader*>(material_);
    ASSERT_TRUE(sprite->hasTechnique("Plain"));
    ASSERT_TRUE(sprite->hasTechnique("PlainUntinted"));
    gr::Context::DrawState& state = context_->getDrawState();
    const float4 tint[4] = {float4(255, 128, 0, 255), float4(255, 128, 0, 255), float4(255, 128, 0, 255),
                            float4(255, 128, 0, 255)};
    const struct {
        float alphaFactor;
        float saturation;
        bool coloured;
        const char* technique;
    } cases[] = {
        {1.f, 1.f, false, "PlainUntinted"}, {1.f, 1.f, true, "Plain"},       {0.5f, 1.f, false, "Default"},
        {1.f, 0.25f, false, "Default"},     {0.5f, 1.f, true, "Default"},    {1.f, 1.f, false, "PlainUntinted"},
        {0.999f, 1.f, false, "Default"},    {1.f, 1.f, true, "Plain"},
    };
    for (const auto& c : cases) {
        state.alphaFactor = c.alphaFactor;
        state.colorSaturation = c.saturation;
        addImageQuad(a_.ptr(), c.coloured ? tint : nullptr);
        batcher().flush();
        // Must stop the test here: a negative index would turn into a huge one in the cast on the
        // next line.
        ASSERT_GE(sprite->getCurrentTechnique(), 0);
        EXPECT_EQ(sprite->getTechnique(static_cast<size_t>(sprite->getCurrentTechnique()))->getName(), c.technique)
            << c.alphaFactor << " " << c.saturation << " " << c.coloured;
        // The parameters still reach the material either way.
        EXPECT_EQ(sprite->getFloat("ALPHA_FACTOR"), c.alphaFactor);
        EXPECT_EQ(sprite->getFloat("COLOR_SATURATION"), c.saturation);
    }
    // A material without the technique keeps the one it has.
    gr::Shader* shape = context_->getVertexColorShader(true);
    const float4 colours[4] = {float4(255, 0, 0, 255), float4(255, 0, 0, 255), float4(255, 0, 0, 255),
                               float4(255, 0, 0, 255)};
    // Back to full alpha and saturation, the state in which the batcher would pick a plain
    // technique if this material had one.
    state = gr::Context::DrawState();
    batcher().add(gr::RenderBatcher::TYPE_SHAPE, shape, QUAD, nullptr, colours, nullptr);
    batcher().flush();
    EXPECT_TRUE(shape->isValid());
}

TEST_F(RenderBatcherTest, SpritesWithoutColoursDrawThePixelsOfSpritesTintedOpaqueWhite) {
    // Turned, scaled, overlapping sprites of translucent texels of odd values, some
    // across the edge of the view: the untinted program must not change a bit.
    lang::Ptr<gr::Image> image = context_->createImage(16, 16, 0, SF::A8B8G8R8, 0);
    std::vector<uint8_t> texels(16 * 16 * 4);
    // Every fourth byte, the alpha, gets 3 more, so it is never 0 and at most 250 + 3 = 253: all
    // texels are translucent and nothing overflows a byte. Byte 3, for example, is 291 % 251 + 3 =
    // 43.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 97 % 251 + (i % 4 == 3 ? 3 : 0));
    image->upload(0, 0, texels.data(), 16 * 4, 0, 16, 16, SF::A8B8G8R8);
    // Four channels for each of four corners, as one flat array.
    const float white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    gr::Context::DrawState& state = context_->getDrawState();
    const auto drawAll = [&](const float* colours) {
        context_->clear(0xFF203040u, true, true, true);
        for (int i = 0; i < 60; ++i) {
            // Starts each sprite from the default state so that no rotation or pivot carries over
            // from the one before.
            state = gr::Context::DrawState();
            const float angle = 0.37f * static_cast<float>(i);
            state.rotation = angle;
            // The matrix holds cos, sin, -sin, cos and has to agree with the rotation angle set
            // just above.
            state.matrix[0] = std::cos(angle), state.matrix[1] = std::sin(angle);
            state.matrix[2] = -state.matrix[1], state.matrix[3] = state.matrix[0];
            const float size = 5.f + static_cast<float>(i % 7) * 3.3f;
            state.pivot = float2(size / 2, size / 2);
            // Runs from -10 to width_ + 9, and y likewise with the height, so some sprites cross
            // an edge or lie outside.
            const float x = static_cast<float>(i * 13 % (width_ + 20)) - 10.f;
            const float y = static_cast<float>(i * 29 % (height_ + 20)) - 10.f;
            image->draw(x, y, size, size, i % 4, i % 3, 12, 13, nullptr, colours);
        }
        batcher().flush();
        state = gr::Context::DrawState();
        return pixels(0, 0, width_, height_);
    };
    const std::vector<uint8_t> untinted = drawAll(nullptr);
    auto* sprite = static_cast<gr::gles2::GL_Shader*>(context_->getSpriteShader(true));
    // Shows that the two runs really took different programs; equal pixels would prove nothing if
    // both had drawn with the same one. It has to be asked right after each run, as it tells only
    // the latest technique.
    EXPECT_EQ(sprite->getTechnique(static_cast<size_t>(sprite->getCurrentTechnique()))->getName(), "PlainUntinted");
    const std::vector<uint8_t> tinted = drawAll(white);
    EXPECT_EQ(sprite->getTechnique(static_cast<size_t>(sprite->getCurrentTechnique()))->getName(), "Plain");
    ASSERT_EQ(untinted.size(), tinted.size());
    EXPECT_TRUE(untinted == tinted);
    // Sprites were drawn: the picture is not the cleared screen.
    context_->clear(0xFF203040u, true, true, true);
    EXPECT_NE(untinted, pixels(0, 0, width_, height_));
}

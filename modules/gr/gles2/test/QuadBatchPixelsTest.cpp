// The render batcher's indexed quads against independent truth: the same quads
// drawn as plain triangle lists (and the same lines as line lists) through
// primitives of their own must give the same pixels, bit for bit, including
// batches beyond the reach of 16-bit indices and batches of lines between quads.
#include <gr/Primitive.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>

#include <cmath>
#include <vector>

#include "ContextTestSupport.h"

using grtest::GlRecorder;
using math::float2;
using math::float3;
using math::float4;
using SF = img::SurfaceFormat;

namespace {

// One quad (four corners, top left, top right, bottom left, bottom right) or one
// line (the first two corners).
struct Item {
    int type;
    float3 corners[4];
    float2 uv[4];
    float4 colours[4];
};

class QuadBatchPixelsTest : public grtest::ContextTest {
protected:
    QuadBatchPixelsTest() : ContextTest(160, 120) {}
    void SetUp() override {
        ContextTest::SetUp();
        image_ = context_->createImage(16, 16, 0, SF::A8B8G8R8, 0);
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 53 % 241 + 7);
        image_->upload(0, 0, texels.data(), 16 * 4, 0, 16, 16, SF::A8B8G8R8);
    }
    void TearDown() override {
        image_ = nullptr;
        ContextTest::TearDown();
    }

    // The items through the batcher (each batch one indexed draw of its quads).
    std::vector<uint8_t> drawBatched(gr::Shader* material, gr::Image* image, const std::vector<Item>& items) {
        context_->clear(0xFF102030u, true, true, true);
        for (const Item& it : items)
            batcher().add(it.type, material, it.corners, image ? it.uv : nullptr, it.colours, image);
        batcher().flush();
        return pixels(0, 0, width_, height_);
    }

    // The same items drawn one run of equal type at a time, quads as six-vertex
    // triangle lists and lines as line lists, through primitives of their own
    // with the material set up as a batch of it is.
    std::vector<uint8_t> drawAsLists(gr::Shader* material, gr::Image* image, const std::vector<Item>& items) {
        context_->clear(0xFF102030u, true, true, true);
        static constexpr int ORDER[6] = {0, 1, 2, 2, 1, 3};
        for (size_t at = 0; at < items.size();) {
            const bool line = items[at].type == gr::RenderBatcher::TYPE_LINE;
            std::vector<float3> positions;
            std::vector<float2> uv;
            std::vector<float4> colours;
            for (; at < items.size() && (items[at].type == gr::RenderBatcher::TYPE_LINE) == line; ++at) {
                const Item& it = items[at];
                for (int k = 0; k < (line ? 2 : 6); ++k) {
                    const int c = line ? k : ORDER[k];
                    positions.push_back(it.corners[c]);
                    uv.push_back(it.uv[c]);
                    colours.push_back(it.colours[c]);
                }
            }
            gr::VertexFormat format;
            format.setPositionFormat(gr::DF_FLOAT3);
            if (image) format.addTextureCoordinateFormat(gr::DF_FLOAT2);
            format.setDiffuseFormat(gr::DF_BYTE4);
            const size_t n = positions.size();
            lang::Ptr<gr::Primitive> p = context_->createPrimitive(
                line ? gr::Primitive::PRIM_LINE : gr::Primitive::PRIM_TRI, format, static_cast<int>(n), 0, 4);
            p->setVertexData(gr::DT_POSITION, 0, positions.data(), gr::DF_FLOAT3, n);
            if (image) p->setVertexData(gr::DT_TEX0, 0, uv.data(), gr::DF_FLOAT2, n);
            p->setVertexData(gr::DT_DIFFUSE, 0, colours.data(), gr::DF_FLOAT4, n);
            p->setShader(material);
            material->setFloat("ALPHA_FACTOR", 1.f);
            material->setFloat("COLOR_SATURATION", 1.f);
            if (image) material->setTexture("BASEMAP", image->getTexture());
            if (material->hasTechnique("Plain")) material->setTechnique("Plain");
            const int passes = material->begin();
            const math::float4x4 identity(1.f);
            material->setMatrix(gr::Shader::PARAM_WORLDTM, identity);
            material->setMatrix(gr::Shader::PARAM_VIEWTM, identity);
            material->setMatrix(gr::Shader::PARAM_PROJTM, identity);
            material->setMatrix(gr::Shader::PARAM_TOTALTM, identity);
            for (int pass = 0; pass < passes; ++pass) {
                material->beginPass(pass);
                p->draw();
                material->endPass();
            }
            material->end();
        }
        return pixels(0, 0, width_, height_);
    }

    // A turned quad of half-size r about (x, y) in device units, tinted per corner.
    static Item quad(float x, float y, float r, float angle, int seed) {
        Item it{gr::RenderBatcher::TYPE_IMAGE, {}, {}, {}};
        const float c = std::cos(angle) * r, s = std::sin(angle) * r;
        const float2 local[4] = {float2(-1, 1), float2(1, 1), float2(-1, -1), float2(1, -1)};
        for (int k = 0; k < 4; ++k) {
            it.corners[k] = float3(x + c * local[k].x - s * local[k].y, y + s * local[k].x + c * local[k].y, 0.001f);
            it.uv[k] = float2(local[k].x > 0 ? 0.9f : 0.05f, local[k].y > 0 ? 0.1f : 0.95f);
            const int v = seed * 7 + k * 31;
            it.colours[k] = float4(static_cast<float>(v % 256), static_cast<float>(255 - v % 200),
                                   static_cast<float>((v * 3) % 256), static_cast<float>(96 + v % 160));
        }
        return it;
    }

    lang::Ptr<gr::Image> image_;
};

}  // namespace

TEST_F(QuadBatchPixelsTest, TurnedTintedQuadsAcrossTheEdgesMatchTriangleLists) {
    // Overlapping translucent quads, a third of them reaching past an edge of the
    // view (where the driver clips), with channel values beyond a byte's range
    // that wrap as the byte conversion has it.
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i) {
        const float x = -1.3f + 2.6f * static_cast<float>(i * 37 % 300) / 300.f;
        const float y = -1.2f + 2.4f * static_cast<float>(i * 61 % 300) / 300.f;
        items.push_back(quad(x, y, 0.06f + 0.002f * static_cast<float>(i % 40), 0.21f * static_cast<float>(i), i));
    }
    items[5].colours[1] = float4(300.f, -1.f, 256.7f, 200.f);
    gr::Shader* sprite = context_->getSpriteShader(true);
    context_->getStatistics() = gr::Context::Statistics();
    const std::vector<uint8_t> batched = drawBatched(sprite, image_.ptr(), items);
    EXPECT_EQ(context_->getStatistics().batchesFlushed, 1u);
    EXPECT_EQ(context_->getStatistics().verticesDrawn, 1200u);
    const std::vector<uint8_t> lists = drawAsLists(sprite, image_.ptr(), items);
    ASSERT_EQ(batched.size(), lists.size());
    EXPECT_TRUE(batched == lists);
    // Something was drawn: not the cleared screen.
    context_->clear(0xFF102030u, true, true, true);
    EXPECT_NE(batched, pixels(0, 0, width_, height_));
}

TEST_F(QuadBatchPixelsTest, ABatchBeyondSixteenBitIndicesIsDrawnInWindowsOfItsOwnQuads) {
    // 16,384 quads fill the reach of 16-bit indices; the 600 after them are drawn
    // from a second window. They alone cover the right half, in colours no quad of
    // the first window has: drawing the first window's vertices again there, or
    // dropping the rest, shows.
    std::vector<Item> items;
    const size_t first = 16384, more = 600;
    for (size_t i = 0; i < first + more; ++i) {
        const bool late = i >= first;
        const size_t j = late ? i - first : i;
        const float x = late ? 0.05f + 0.9f * static_cast<float>(j % 30) / 30.f
                             : -0.95f + 0.9f * static_cast<float>(j % 128) / 128.f;
        const float y = late ? -0.95f + 1.9f * static_cast<float>(j / 30) / 20.f
                             : -0.95f + 1.9f * static_cast<float>(j / 128) / 128.f;
        Item it = quad(x, y, late ? 0.04f : 0.01f, 0.f, static_cast<int>(j));
        it.type = gr::RenderBatcher::TYPE_SHAPE;
        for (float4& c : it.colours) c = late ? float4(250.f, static_cast<float>(j % 256), 10.f, 255.f)
                                              : float4(5.f, static_cast<float>(i % 256), 240.f, 255.f);
        items.push_back(it);
    }
    gr::Shader* shape = context_->getVertexColorShader(false);
    context_->getStatistics() = gr::Context::Statistics();
    GlRecorder rec;
    const std::vector<uint8_t> batched = drawBatched(shape, nullptr, items);
    rec.recording = false;
    EXPECT_EQ(context_->getStatistics().primitivesDrawn, 1u);
    EXPECT_EQ(context_->getStatistics().verticesDrawn, 4 * (first + more));
    EXPECT_EQ(context_->getStatistics().trianglesDrawn, 2 * (first + more));
    size_t indices = 0;
    for (const std::string& call : rec.matching("DrawElements(4, "))
        indices += std::stoul(call.substr(16));
    EXPECT_EQ(indices, 6 * (first + more));
    const std::vector<uint8_t> lists = drawAsLists(shape, nullptr, items);
    ASSERT_EQ(batched.size(), lists.size());
    EXPECT_TRUE(batched == lists);
    // A pixel of the second window's area has its red.
    const size_t at = (static_cast<size_t>(height_) / 2 * width_ + width_ * 3 / 4) * 4;
    EXPECT_EQ(batched[at], 250);
}

TEST_F(QuadBatchPixelsTest, LinesBetweenQuadsKeepTheDrawingOrder) {
    // Quads and lines of one material cut each other's batches; each overlaps the
    // one before, so any change of order shows.
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i) {
        Item it = quad(-0.6f + 0.1f * static_cast<float>(i), 0.1f * static_cast<float>(i % 3), 0.3f, 0.3f * i, i);
        const bool line = i % 4 == 1 || i % 4 == 2;
        it.type = line ? gr::RenderBatcher::TYPE_LINE : gr::RenderBatcher::TYPE_SHAPE;
        for (float4& c : it.colours) c.w = 255.f;
        items.push_back(it);
    }
    gr::Shader* shape = context_->getVertexColorShader(false);
    GlRecorder rec;
    const std::vector<uint8_t> batched = drawBatched(shape, nullptr, items);
    rec.recording = false;
    // Runs: quad, 2 lines, 2 quads, 2 lines, 2 quads, 2 lines, quad.
    const std::vector<std::string> want = {
        "DrawElements(4, 6, 5123, p)",  "DrawArrays(1, 0, 4)", "DrawElements(4, 12, 5123, p)",
        "DrawArrays(1, 0, 4)", "DrawElements(4, 12, 5123, p)", "DrawArrays(1, 0, 4)",
        "DrawElements(4, 6, 5123, p)"};
    EXPECT_EQ(rec.matching("Draw"), want);
    const std::vector<uint8_t> lists = drawAsLists(shape, nullptr, items);
    ASSERT_EQ(batched.size(), lists.size());
    EXPECT_TRUE(batched == lists);
}

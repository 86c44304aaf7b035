// The OpenGL ES 2 context on a real driver: the factory, the material cache, the
// shared primitive pool, viewport/scissor with the y-flip, clear, front face,
// render targets, saved states, statistics and object creation from files.
#include <gr/GraphicsException.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <math/Projection.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include "ContextTestSupport.h"
#include "DrawHelper.h"

using gr::gles2::GL_Context;
using grtest::GlRecorder;
using SF = img::SurfaceFormat;

namespace {

// Uses the default screen size of ContextTest. The resize and render target tests below rely on it
// being 128 x 96.
class GL_ContextTest : public grtest::ContextTest {};

// A 1024 x 768 screen, the size of the device the coordinates below come from.
class GL_ContextLargeTest : public grtest::ContextTest {
protected:
    GL_ContextLargeTest() : ContextTest(1024, 768) {}
};

// Position and texture coordinates without a colour, so that adding a colour makes a format the
// shared pool must tell apart.
gr::VertexFormat spriteFormat() {
    gr::VertexFormat f;
    f.setPositionFormat(gr::DF_FLOAT3);
    f.addTextureCoordinateFormat(gr::DF_FLOAT2);
    return f;
}

// Expects w * h * 4 tightly packed bytes in the order R, G, B, A, top row first.
void writePng(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
    lang::Ptr<io::FileOutputStream> out = new io::FileOutputStream(path);
    img::ImageWriter::write(out.ptr(), io::FILEFORMAT_PNG, rgba.data(), w, h, SF::A8B8G8R8);
}

// A PVR (version 3) file of one DXT level.
void writeDxtPvr(const std::string& path, uint32_t pvrFormat, const std::vector<uint8_t>& blocks, uint32_t w,
                 uint32_t h) {
    // Thirteen 32-bit words, 52 bytes, in the byte order of the host. The height comes before the
    // width, and the blocks follow the header directly.
    uint32_t header[13] = {0x03525650, 0, pvrFormat, 0, 0, 0, h, w, 1, 1, 1, 1, 0};
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion needs a function returning void, and it leaves only this helper.
    ASSERT_NE(f, nullptr);
    std::fwrite(header, sizeof header, 1, f);
    std::fwrite(blocks.data(), 1, blocks.size(), f);
    std::fclose(f);
}

}  // namespace

TEST_F(GL_ContextTest, FactoryExchangesSidesForOrientationsOneAndThree) {
    EXPECT_TRUE(gr::gles2::isSupported());
    const struct {
        gr::Context::OrientationType orientation;
        int width, height;
    } cases[] = {{gr::Context::ORIENTATION_0, 768, 1024},
                 {gr::Context::ORIENTATION_1, 1024, 768},
                 {gr::Context::ORIENTATION_2, 768, 1024},
                 {gr::Context::ORIENTATION_3, 1024, 768}};
    // Each context gets the same 768 x 1024 sides. Orientations 1 and 3 swap them, and the
    // viewport has to cover the swapped size as well.
    for (const auto& c : cases) {
        lang::Ptr<gr::Context> ctx = gr::gles2::createContext(768, 1024, c.orientation, nullptr, nullptr);
        EXPECT_EQ(ctx->getWidth(), c.width);
        EXPECT_EQ(ctx->getHeight(), c.height);
        EXPECT_EQ(ctx->getOrientation(), c.orientation);
        EXPECT_EQ(ctx->getViewport(), gr::Rect(0, 0, c.width, c.height));
    }
}

TEST_F(GL_ContextTest, ConstructionSetsFrontFaceDepthTestAndDefaults) {
    // The record drops calls that would repeat its current values. Resetting it keeps what the
    // fixture's own context set from hiding calls of the new one.
    gr::gles2::GL_State::current = gr::gles2::GL_State();
    GlRecorder rec;
    lang::Ptr<GL_Context> ctx = new GL_Context(64, 32, gr::Context::ORIENTATION_0, nullptr);
    ASSERT_GE(rec.calls.size(), 2u);
    // The order matters here: the front face comes first, then the depth test. 2304 is the value
    // of GL_CW, which getFrontFace() reports below.
    EXPECT_EQ(rec.calls[0], "FrontFace(2304)");
    EXPECT_EQ(rec.calls[1], "Enable(2929)");
    EXPECT_EQ(rec.matching("Viewport("), std::vector<std::string>{"Viewport(0, 0, 64, 32)"});
    EXPECT_EQ(ctx->getFrontFace(), static_cast<uint32_t>(GL_CW));
    const gr::Context::DrawState& d = ctx->getDrawState();
    // Reaches far past the 64 x 32 screen on all sides, so the default draw state clips nothing.
    EXPECT_EQ(d.scissorRect, gr::Rect(-32000, -32000, 32000, 32000));
    EXPECT_EQ(d.alphaFactor, 1.f);
    EXPECT_EQ(ctx->getSurfaceFormat(), SF(SF::B8G8R8));
    EXPECT_EQ(ctx->getPlatformType(), gr::Context::PLATFORM_GLES2);
    EXPECT_TRUE(ctx->canRender());
    EXPECT_FALSE(ctx->reservedQuery());
    EXPECT_EQ(ctx->getUserPair()[0], 1.f);
    EXPECT_EQ(ctx->getUserPair()[1], 0.f);
    EXPECT_FALSE(ctx->getVersion().empty());
    EXPECT_FALSE(ctx->getRenderer().empty());
    EXPECT_FALSE(ctx->getVendor().empty());
    ctx->setPerspective(1.f, 0.5f, 100.f, 1.5f);
    const math::float4x4 p = math::perspective(1.f, 0.5f, 100.f, 1.5f);
    // A bitwise comparison: the context must store exactly what math::perspective returns, without
    // any adjustment.
    EXPECT_EQ(std::memcmp(&ctx->getProjection(), &p, sizeof p), 0);
    ctx->resetProjection();
    // A perspective matrix has a nonzero m[2][3] and a zero m[3][3]. Finding 0 and 1 there shows
    // that the perspective is gone.
    EXPECT_EQ(ctx->getProjection().m[2][3], 0.f);
    EXPECT_EQ(ctx->getProjection().m[3][3], 1.f);
}

TEST_F(GL_ContextTest, MaterialCacheHandsOutClonesAfterTheFirst) {
    // Looking up a material that was never created gives null and does not load it.
    EXPECT_EQ(context_->getShader("2d-sprite"), nullptr);
    lang::Ptr<gr::Shader> first = context_->createShader("shaders/2d-sprite", 0);
    // Folder and .fx ending are not part of the cache key, so both spellings meet at "2d-sprite".
    // The cache keeps the first object, and the second caller gets a separate one with the same
    // name.
    lang::Ptr<gr::Shader> second = context_->createShader("shaders/2d-sprite.fx", 0);
    EXPECT_EQ(context_->findShader("2d-sprite"), first.ptr());
    EXPECT_NE(second.ptr(), first.ptr());
    EXPECT_EQ(second->getName(), "2d-sprite");
    EXPECT_TRUE(second->isValid());

    // Bit 4 bypasses the cache both ways.
    lang::Ptr<gr::Shader> a = context_->createShader("shaders/2d-vertexcolor", gr::Context::SHADER_NOCACHE);
    lang::Ptr<gr::Shader> b = context_->createShader("shaders/2d-vertexcolor", gr::Context::SHADER_NOCACHE);
    EXPECT_NE(a.ptr(), b.ptr());
    // Neither of the two materials above was entered, so the name is still unknown.
    EXPECT_EQ(context_->findShader("2d-vertexcolor"), nullptr);
    lang::Ptr<gr::Shader> c = context_->createShader("shaders/2d-sprite", gr::Context::SHADER_NOCACHE);
    EXPECT_NE(c.ptr(), first.ptr());

    // A failed load caches nothing.
    EXPECT_THROW(context_->createShader("shaders/no-such-effect", 0), lang::Exception);
    // The exception must not leave an entry behind, or a later request would find a broken
    // material under this name.
    EXPECT_EQ(context_->findShader("no-such-effect"), nullptr);
}

TEST_F(GL_ContextTest, SharedPrimitivesGrowInMultiplesOf32) {
    const gr::VertexFormat f = spriteFormat();
    gr::Primitive* p40 = context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, f, 40, 0);
    // 40 vertices round up to 64, the next multiple of 32. Zero indices stay zero and do not
    // become 32.
    EXPECT_EQ(p40->getVertexCount(), 64u);
    EXPECT_EQ(p40->getIndexCount(), 0u);
    // 60 fits into the 64 vertices already there, so the same primitive is shared instead of a
    // second one being made.
    EXPECT_EQ(context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, f, 60, 0), p40);
    // 65 exceeds 64 and rounds up to 96; the single index rounds up to 32. The smaller primitive
    // is not enlarged, so p40 stays usable.
    gr::Primitive* p65 = context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, f, 65, 1);
    EXPECT_NE(p65, p40);
    EXPECT_EQ(p65->getVertexCount(), 96u);
    EXPECT_EQ(p65->getIndexCount(), 32u);
    // Another type or format is another primitive; the first fit wins.
    gr::VertexFormat coloured = f;
    coloured.setDiffuseFormat(gr::DF_BYTE4);
    EXPECT_NE(context_->getSharedPrimitive(gr::Primitive::PRIM_LINE, f, 10, 0), p40);
    EXPECT_NE(context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, coloured, 10, 0), p40);
    // Both p40 and p65 have room for 10 vertices; the one created earlier is returned.
    EXPECT_EQ(context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, f, 10, 0), p40);
    // p40, p65, the line primitive and the coloured one.
    EXPECT_EQ(context_->getSharedPrimitiveCount(), 4u);
    EXPECT_EQ(context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, f, 32, 0), p40);
}

TEST_F(GL_ContextLargeTest, ViewportAndScissorFlipY) {
    GlRecorder rec;
    context_->setViewport(gr::Rect(0, 0, 1024, 768));  // set by the constructor already
    EXPECT_TRUE(rec.matching("Viewport(").empty());
    context_->setViewport(gr::Rect(10, 20, 110, 70));
    context_->setViewport(gr::Rect(10, 20, 110, 70));
    // Rectangles hold left, top, right, bottom from the top of the screen, while GL counts y from
    // the bottom: 768 - 70 = 698, with size 100 x 50. Two identical requests give one call because
    // the record already holds the value.
    EXPECT_EQ(rec.matching("Viewport("), std::vector<std::string>{"Viewport(10, 698, 100, 50)"});
    EXPECT_EQ(context_->getViewport(), gr::Rect(10, 20, 110, 70));

    context_->setScissorRect(gr::Rect(10, 20, 110, 70));
    context_->setScissorRect(gr::Rect(10, 20, 110, 70));
    // The test is enabled once; the second identical request adds neither an Enable nor a Scissor
    // call.
    EXPECT_EQ(rec.matching("Enable("), std::vector<std::string>{"Enable(3089)"});
    EXPECT_EQ(rec.matching("Scissor("), std::vector<std::string>{"Scissor(10, 698, 100, 50)"});
    // An inverted rectangle is clamped to an empty box.
    rec.calls.clear();
    context_->setScissorRect(gr::Rect(50, 50, 40, 40));
    // The width 40 - 50 would be negative, which glScissor rejects with an error, so it becomes 0.
    // The lower edge is still flipped: 768 - 40 = 728.
    EXPECT_EQ(rec.matching("Scissor("), std::vector<std::string>{"Scissor(50, 728, 0, 0)"});
    // The record keeps the flipped GL coordinates as left, bottom, right, top edges, not the
    // rectangle that was passed in.
    EXPECT_EQ(gr::gles2::GL_State::current.scissor, gr::Rect(50, 728, 50, 728));
}

TEST_F(GL_ContextTest, StateChangesFlushTheBatcherFirstStoredValuesDoNot) {
    const math::float3 corners[4] = {math::float3(-1, 1, 0), math::float3(1, 1, 0), math::float3(-1, -1, 0),
                                     math::float3(1, -1, 0)};
    gr::Shader* material = context_->getVertexColorShader(false);
    const math::float4 colours[4];
    // Each operation changes where or how later drawing lands, or reads or shows the result, so
    // quads already pending must be drawn first. The list runs in order on one context: after the
    // resize entry the remaining ones work on a 64 x 48 screen.
    const std::vector<std::function<void()>> flushing = {
        [&] { context_->setViewport(gr::Rect(0, 0, 10, 10)); },
        [&] { context_->setScissorRect(gr::Rect(0, 0, 10, 10)); },
        [&] { context_->setRenderTarget(nullptr); },
        [&] { context_->invertFrontFace(); },
        [&] { context_->present(); },
        [&] { context_->flush(); },
        [&] { context_->clear(0, true, false, false); },
        [&] { context_->resize(64, 48); },
        [&] {
            lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream;
            context_->saveScreenshot(*out, io::FILEFORMAT_RAW);
        },
        [&] { context_->captureScreen(nullptr); },
        // Beginning any material, as other drawing does first.
        [&] {
            gr::Shader* other = context_->getSpriteShader(true);
            other->begin();
            other->end();
        },
        [&] { context_->restoreState("saved"); },
    };
    // Must come before the loop, because restoring an unknown name does not flush and the last
    // operation would then fail.
    context_->saveState("saved");
    for (const auto& op : flushing) {
        batcher().add(gr::RenderBatcher::TYPE_SHAPE, material, corners, nullptr, colours, nullptr);
        // Exactly four shows that the batch was empty before this round and that the add itself
        // did not draw.
        ASSERT_EQ(batcher().getVertexCount(), 4u);
        op();
        EXPECT_EQ(batcher().getVertexCount(), 0u);
    }
    // The setters below only store values for later use, so the quad has to survive all four of
    // them.
    batcher().add(gr::RenderBatcher::TYPE_SHAPE, material, corners, nullptr, colours, nullptr);
    context_->setDrawState(gr::Context::DrawState());
    context_->setProjection(math::float4x4(2.f));
    context_->setTime(3.f);
    context_->setOrientation(gr::Context::ORIENTATION_2);
    EXPECT_EQ(batcher().getVertexCount(), 4u);
    // Only the present() entry of the list shows a frame; flush, clear and the captures do not.
    EXPECT_EQ(presentCount(), 1);
}

TEST_F(GL_ContextTest, ClearRespectsTheDepthMaskRules) {
    gr::gles2::GL_State& c = gr::gles2::GL_State::current;
    {
        GlRecorder rec;
        context_->clear(0xFF00FF00u, true, false, false);
        // A clear of colour alone has no reason to touch the depth mask.
        EXPECT_TRUE(rec.matching("DepthMask(").empty());
        EXPECT_EQ(rec.matching("ClearColor("), std::vector<std::string>{"ClearColor(0, 1, 0, 1)"});
        EXPECT_EQ(rec.matching("Clear("), std::vector<std::string>{"Clear(16384)"});
    }
    {
        GlRecorder rec;
        // Written to the record only. glClear honours the depth mask, so a depth clear has to
        // switch writing on and afterwards put back what the record said, hence the pair 1, 0.
        c.depthWriteEnabled = false;
        context_->clear(0xFF00FF00u, true, true, true);
        EXPECT_TRUE(rec.matching("ClearColor(").empty());  // unchanged colour
        EXPECT_EQ(rec.matching("DepthMask("), (std::vector<std::string>{"DepthMask(1)", "DepthMask(0)"}));
        // Colour, depth and stencil go into one call: 17664 is the colour bit 16384 plus 1280 for
        // the other two.
        EXPECT_EQ(rec.matching("Clear("), std::vector<std::string>{"Clear(17664)"});
        EXPECT_FALSE(c.depthWriteEnabled);
    }
    {
        GlRecorder rec;
        // With nothing selected no GL call is made, so the green of the earlier clears is still
        // what the pixel check below reads.
        context_->clear(0, false, false, false);
        EXPECT_TRUE(rec.matching("Clear(").empty());
    }
    EXPECT_EQ(pixels(3, 3), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(GL_ContextTest, SavedStatesAreCopiesOfTheRecordWithoutGLCalls) {
    // A reference, not a copy: the record is replaced in place, so c shows the result of each
    // restore and reset below.
    gr::gles2::GL_State& c = gr::gles2::GL_State::current;
    GlRecorder rec;
    c.blendEnabled = true;
    c.viewport = gr::Rect(1, 2, 3, 4);
    context_->saveState("menu");
    EXPECT_TRUE(context_->hasSavedState("menu"));
    c.blendEnabled = false;
    c.viewport = gr::Rect(5, 6, 7, 8);
    const gr::gles2::GL_State before = c;
    // An unknown name is ignored: it neither throws nor changes the record.
    context_->restoreState("never saved");
    EXPECT_EQ(c.viewport, before.viewport);
    context_->restoreState("menu");
    EXPECT_TRUE(c.blendEnabled);
    EXPECT_EQ(c.viewport, gr::Rect(1, 2, 3, 4));
    // Saved under the same name again, so the later restore must bring GL_ALWAYS and not the first
    // saved values.
    c.depthFunc = GL_ALWAYS;
    context_->saveState("menu");  // replaces
    context_->resetState();
    // Resetting goes back to the values of a fresh GL_State, not to the last saved one.
    EXPECT_EQ(c.depthFunc, static_cast<uint32_t>(GL_LESS));
    EXPECT_EQ(c.viewport, gr::gles2::GL_State().viewport);
    context_->restoreState("menu");
    EXPECT_EQ(c.depthFunc, static_cast<uint32_t>(GL_ALWAYS));
    // Saving, restoring and resetting move only the record. The driver keeps its own state, so
    // whoever calls them answers for the two agreeing.
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(GL_ContextTest, RestoringOrResettingTheRecordDrawsPendingQuadsFirst) {
    context_->saveState("saved");
    // Pending quads were queued under the old record. Swapping it first would draw them with the
    // wrong idea of the driver's state.
    const std::vector<std::function<void()>> swaps = {[&] { context_->restoreState("saved"); },
                                                      [&] { context_->resetState(); }};
    for (const auto& swap : swaps) {
        context_->fillRect(0xFFFF0000u, 0, 0, 10, 10, 0);
        ASSERT_EQ(batcher().getVertexCount(), 4u);
        // Starts after the rectangle is queued, so the one DrawElements counted below belongs to
        // the swap.
        GlRecorder rec;
        swap();
        EXPECT_EQ(rec.matching("DrawElements(").size(), 1u);
        EXPECT_EQ(batcher().getVertexCount(), 0u);
    }
    // A name never saved leaves the batch alone, like the record.
    context_->fillRect(0xFFFF0000u, 0, 0, 10, 10, 0);
    context_->restoreState("never saved");
    EXPECT_EQ(batcher().getVertexCount(), 4u);
    // Drops the rectangle that was deliberately left pending.
    batcher().clear();
}

TEST_F(GL_ContextTest, InvertFrontFaceTogglesThroughTheRecord) {
    GlRecorder rec;
    context_->invertFrontFace();
    EXPECT_EQ(context_->getFrontFace(), static_cast<uint32_t>(GL_CCW));
    context_->invertFrontFace();
    EXPECT_EQ(context_->getFrontFace(), static_cast<uint32_t>(GL_CW));
    // 2305 is GL_CCW and 2304 GL_CW. Two inversions give two calls and end where they began.
    EXPECT_EQ(rec.matching("FrontFace("), (std::vector<std::string>{"FrontFace(2305)", "FrontFace(2304)"}));
}

TEST_F(GL_ContextTest, RenderTargetsBindTheirFramebufferAndViewport) {
    lang::Ptr<gr::Texture> target = context_->createTexture(32, 16, 0, SF::A8B8G8R8, 8);
    // The framebuffer name is chosen by the driver, so it is read from the texture to build the
    // expected call.
    const uint32_t fbo = static_cast<gr::gles2::GL_Texture*>(target.ptr())->getFramebuffer();
    GlRecorder rec;
    context_->setRenderTarget(target.ptr());
    EXPECT_EQ(context_->getRenderTarget(), target.ptr());
    EXPECT_EQ(context_->getFrameWidth(), 32);
    EXPECT_EQ(rec.matching("BindFramebuffer("), std::vector<std::string>{"BindFramebuffer(36160, " +
                                                                         std::to_string(fbo) + ")"});
    // Binding a target also sets the viewport to the target's full size.
    EXPECT_EQ(rec.matching("Viewport("), std::vector<std::string>{"Viewport(0, 0, 32, 16)"});
    // The scissor flips against the target's height.
    context_->setScissorRect(gr::Rect(0, 0, 8, 4));
    // 16 - 4 = 12; flipping against the 96 rows of the screen would give 92.
    EXPECT_EQ(rec.matching("Scissor(").back(), "Scissor(0, 12, 8, 4)");
    rec.calls.clear();
    context_->setRenderTarget(nullptr);
    // Going back to the screen binds defaultFramebuffer, which the test does not assume to be 0.
    EXPECT_EQ(rec.matching("BindFramebuffer("), std::vector<std::string>{"BindFramebuffer(36160, " +
                                                                         std::to_string(gr::gles2::defaultFramebuffer) +
                                                                         ")"});
    // The viewport returns to the whole screen, not to the size of the target.
    EXPECT_EQ(rec.matching("Viewport("), std::vector<std::string>{"Viewport(0, 0, 128, 96)"});
}

TEST_F(GL_ContextTest, ResizeFollowsTheOrientation) {
    GlRecorder rec;
    context_->resize(128, 96);
    // The size is unchanged, so the resize makes no GL call at all.
    EXPECT_TRUE(rec.calls.empty());
    context_->resize(64, 48);
    EXPECT_EQ(context_->getWidth(), 64);
    EXPECT_EQ(context_->getViewport(), gr::Rect(0, 0, 64, 48));
    context_->setOrientation(gr::Context::ORIENTATION_3);
    EXPECT_EQ(context_->getWidth(), 64);  // stored only
    context_->resize(64, 48);
    // The sides are exchanged by the resize, not by the orientation change: 64 x 48 under
    // orientation 3 becomes 48 x 64.
    EXPECT_EQ(context_->getWidth(), 48);
    EXPECT_EQ(context_->getHeight(), 64);
    EXPECT_EQ(rec.matching("Viewport(").back(), "Viewport(0, 0, 48, 64)");
}

TEST_F(GL_ContextTest, TexturesAndImagesAreCountedInTheirChosenFormat) {
    try {
        context_->createCubeTexture(16, 0, SF::A8B8G8R8, 0);
        ADD_FAILURE();
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.what(), "Cube textures not supported");
    }
    const struct {
        SF::Type requested;
        SF::Type created;
    } cases[] = {
        {SF::R8G8B8, SF::B8G8R8},     {SF::A8R8G8B8, SF::A8B8G8R8}, {SF::P8, SF::A8B8G8R8},
        {SF::P4, SF::A8B8G8R8},       {SF::R5G6B5, SF::R5G6B5},     {SF::L8, SF::L8},
        {SF::ETC1_RGB_4BPP, SF::ETC1_RGB_4BPP},  // Mesa has the ETC1 extension
        {SF::DXT5, SF::DXT5},                    // and S3TC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SF(c.requested).toString());
        // A copy taken before creation, while s below is a reference and so also sees the image
        // created after the texture.
        const gr::Context::Statistics before = context_->getStatistics();
        lang::Ptr<gr::Texture> t = context_->createTexture(8, 4, 0, c.requested, 0);
        EXPECT_EQ(t->getFormat(), SF(c.created));
        const gr::Context::Statistics& s = context_->getStatistics();
        EXPECT_EQ(s.texturesCreated, before.texturesCreated + 1);
        // Memory is counted in the format actually created. P8, for example, is charged as
        // A8B8G8R8, four bytes per pixel, or 128 bytes for 8 x 4.
        EXPECT_EQ(s.textureMemory, before.textureMemory + SF(c.created).getMemoryUsage(8, 4));
        lang::Ptr<gr::Image> image = context_->createImage(8, 4, 0, c.requested, 0);
        EXPECT_EQ(image->getFormat(), SF(c.created));
        EXPECT_FALSE(image->isScreenCapture());
        EXPECT_EQ(s.imagesCreated, before.imagesCreated + 1);
        EXPECT_EQ(s.imageMemory, before.imageMemory + SF(c.created).getMemoryUsage(8, 4));
        // An image brings a texture of its own, so the texture count rises by two for one texture
        // and one image.
        EXPECT_EQ(s.texturesCreated, before.texturesCreated + 2);
    }
    // Without the extensions ETC1 becomes R5G6B5 and DXT becomes RGBA bytes.
    grtest::GlTableGuard guard;
    // The extension list now names only GL_OES_texture_npot, which forces the fallback formats.
    grtest::FakeDriver::install(gr::gles2::gl, "GL_OES_texture_npot", 0);
    EXPECT_EQ(lang::Ptr<gr::Texture>(context_->createTexture(8, 4, 0, SF::ETC1_RGB_4BPP, 0))->getFormat(),
              SF(SF::R5G6B5));
    for (SF::Type dxt : {SF::DXT1, SF::DXT3, SF::DXT5})
        EXPECT_EQ(lang::Ptr<gr::Texture>(context_->createTexture(8, 4, 0, dxt, 0))->getFormat(), SF(SF::A8B8G8R8));
}

TEST_F(GL_ContextTest, ImagesAndTexturesFromFiles) {
    // A 4 x 2 picture: red, green, blue, white over four greys.
    const std::vector<uint8_t> rgba = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255, 255, 255, 255, 255,
                                       10,  10, 10, 255, 20, 20,  20, 255, 30, 30, 30,  255, 40,  40,  40,  255};
    const std::string folder = scratchFolder();
    writePng(folder + "/pic.png", rgba, 4, 2);

    lang::Ptr<io::InputStream> in = new io::FileInputStream(folder + "/pic.png");
    const gr::Context::Statistics before = context_->getStatistics();
    // The texture takes the name passed here, not the path the stream was opened from.
    lang::Ptr<gr::Image> image = context_->createImage(*in, "pictures/pic.png");
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(image->getTexture()->getName(), "pictures/pic.png");
    EXPECT_EQ(context_->getStatistics().imagesCreated, before.imagesCreated + 1);
    EXPECT_EQ(context_->getStatistics().imageMemory,
              before.imageMemory + image->getFormat().getMemoryUsage(4, 2));
    // Drawn at 4 x 2 pixels, one texel to a pixel, so the read back can be compared exactly.
    grtest::drawTexture(*static_cast<gr::gles2::GL_Texture*>(image->getTexture()), 4, 2, height_);
    std::vector<uint8_t> got = pixels(0, 0, 4, 2);
    // The picture is opaque and may be loaded into a format without alpha. The alpha read back is
    // then set to 255, leaving the colours to decide.
    if (!image->getFormat().hasAlpha())
        for (size_t i = 3; i < got.size(); i += 4) got[i] = 255;
    EXPECT_EQ(got, rgba);

    // The texture form reads from the bundle.
    io::setBundlePath(folder + "/");
    lang::Ptr<gr::Texture> texture = context_->createTexture("pic.png");
    EXPECT_EQ(texture->getName(), "pic.png");
    EXPECT_EQ(texture->getWidth(), 4);
    EXPECT_THROW(context_->createTexture("missing.png"), io::IOException);
    // So does the non-virtual image form, through the virtual file system.
    lang::Ptr<gr::Image> byPath = context_->createImage(std::string("pic.png"));
    EXPECT_EQ(byPath->getTexture()->getName(), "pic.png");
}

TEST_F(GL_ContextTest, DxtPvrFilesStayCompressedWithS3TCAndAreDecodedWithout) {
    // A fixed seed gives the same blocks on each run.
    std::mt19937 rng(5);
    // DXT1 packs 4 x 4 pixels into 8 bytes, so 8 x 8 pixels need 32 bytes.
    std::vector<uint8_t> blocks(SF(SF::DXT1).getMemoryUsage(8, 8));
    for (uint8_t& b : blocks) b = static_cast<uint8_t>(rng());
    const std::string path = scratchFolder() + "/t.pvr";
    writeDxtPvr(path, 7, blocks, 8, 8);
    std::vector<uint8_t> expected(8 * 8 * 4);
    // The expected picture comes from the library's own decoder. The target pitch is 8 pixels of 4
    // bytes, 32; the source pitch is one row of blocks.
    SF(SF::A8B8G8R8).copyRect(expected.data(), 32, nullptr, nullptr, SF::DXT1, blocks.data(),
                              SF(SF::DXT1).getMemoryUsage(8, 1), nullptr, nullptr, 8, 8);
    for (bool s3tc : {true, false}) {
        SCOPED_TRACE(s3tc ? "with S3TC" : "without S3TC");
        // Declared inside the loop, so the table replaced for one round does not outlive it.
        grtest::GlTableGuard guard;
        if (!s3tc) grtest::FakeDriver::install(gr::gles2::gl, "GL_OES_texture_npot", 0);
        GlRecorder rec;
        lang::Ptr<io::InputStream> in = new io::FileInputStream(path);
        lang::Ptr<gr::Image> image = context_->createImage(*in, "t.pvr");
        EXPECT_EQ(image->getFormat(), SF(s3tc ? SF::DXT1 : SF::A8B8G8R8));
        // With S3TC the blocks go to the driver as they are; without it no compressed upload may
        // happen.
        EXPECT_EQ(rec.matching("CompressedTexImage2D(").size(), s3tc ? 1u : 0u);
        // Recording stops here, since the drawing that follows serves only to read the texture
        // back.
        rec.recording = false;
        host_->bindScreen();
        grtest::drawTexture(*static_cast<gr::gles2::GL_Texture*>(image->getTexture()), 8, 8, height_);
        const std::vector<uint8_t> got = pixels(0, 0, 8, 8);
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
        // The driver may round interpolated block colours differently, so it may be off by 2.
        // Without S3TC the same decoder made both pictures and they must be equal.
        EXPECT_LE(worst, s3tc ? 2 : 0);
    }
}

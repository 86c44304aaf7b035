// What happens around the end of objects' lives: images, primitives, materials,
// textures and the render batcher that outlive their context (released safely,
// used only with a clear error), a render target released while it is drawn into,
// and a render target created while another one is bound.
#include <gr/GraphicsException.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <io/ByteArrayOutputStream.h>

#include <functional>

#include "ContextTestSupport.h"

using SF = img::SurfaceFormat;

namespace {

class GL_ContextLifetimeTest : public grtest::ContextTest {
protected:
    GL_ContextLifetimeTest() : ContextTest(32, 16) {}
};

GLint boundFramebuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// Runs op and expects the error of an object whose context is gone.
void expectContextGone(const char* what, const std::function<void()>& op) {
    try {
        op();
        ADD_FAILURE() << what << " did not throw";
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.what(), "Graphics object used after its context was destroyed") << what;
    }
}

}  // namespace

TEST_F(GL_ContextLifetimeTest, ObjectsOutlivingTheContextAreReleasedSafelyAndRefuseToDraw) {
    lang::Ptr<gr::Image> image = context_->createImage(4, 4, 0, SF::A8B8G8R8, 0);
    lang::Ptr<gr::Image> pending = context_->createImage(4, 4, 0, SF::A8B8G8R8, 0);
    lang::Ptr<gr::Texture> target = context_->createTexture(8, 8, 0, SF::A8B8G8R8, 8);
    gr::VertexFormat format;
    format.setPositionFormat(gr::DF_FLOAT3);
    lang::Ptr<gr::Primitive> primitive = context_->createPrimitive(gr::Primitive::PRIM_TRI, format, 3, 3, 0);
    lang::Ptr<gr::Shader> material = context_->createShader("shaders/2d-sprite", 0);
    lang::Ptr<gr::Shader> clone = context_->createShader("shaders/2d-sprite", 0);
    lang::Ptr<gr::RenderBatcher> batcher = context_->getRenderBatcher();
    // A quad left pending: the batch holds the image until the context empties it.
    pending->draw(0, 0, 4, 4, 0, 0, 4, 4, nullptr, nullptr);
    ASSERT_EQ(batcher->getImage(), pending.ptr());
    context_->setRenderTarget(target.ptr());
    context_->getDevice()->setShader(clone.ptr());

    context_ = nullptr;

    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float corners[12] = {0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0};
    expectContextGone("image draw", [&] { image->draw(0, 0, 4, 4, 0, 0, 4, 4, nullptr, nullptr); });
    expectContextGone("image draw with texture coordinates",
                      [&] { image->draw(0, 0, 4, 4, uv, nullptr, nullptr); });
    expectContextGone("image drawQuad", [&] { pending->drawQuad(0, corners, uv, static_cast<gr::Shader*>(nullptr), nullptr); });
    expectContextGone("primitive draw", [&] { primitive->draw(); });
    expectContextGone("material begin", [&] { material->begin(); });
    const math::float3 quad[4];
    expectContextGone("batcher add", [&] {
        batcher->add(gr::RenderBatcher::TYPE_SHAPE, material.ptr(), quad, nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(batcher->getImage(), nullptr);
    EXPECT_EQ(batcher->getContext(), nullptr);
    batcher->flush();

    // What needs no context still works: data, parameters, texture uploads.
    const math::float4 p[3] = {math::float4(1, 2, 3, 1), math::float4(), math::float4()};
    primitive->setPositions(0, p, 3);
    math::float4 back[1];
    primitive->getPositions(0, back, 1);
    EXPECT_EQ(back[0], math::float4(1, 2, 3, 0));
    material->setFloat("ALPHA_FACTOR", 0.5f);
    EXPECT_EQ(material->getFloat("ALPHA_FACTOR"), 0.5f);
    const uint8_t texels[64] = {};
    image->upload(0, 0, texels, 16, 0, 4, 4, SF::A8B8G8R8);
    EXPECT_EQ(image->getWidth(), 4);

    // Released in an order that would touch the dead context if anything still
    // pointed at it (the sanitizers report such a use).
    target = nullptr;
    image = pending = nullptr;
    primitive = nullptr;
    material = clone = nullptr;
    batcher = nullptr;
}

TEST_F(GL_ContextLifetimeTest, ARenderTargetReleasedWhileBoundHandsDrawingBackToTheScreen) {
    lang::Ptr<gr::Texture> target = context_->createTexture(8, 4, 0, SF::A8B8G8R8, 8);
    context_->setRenderTarget(target.ptr());
    context_->clear(0xFF000000u, true, false, false);
    context_->fillRect(0xFFFF0000u, 0, 0, 8, 4, 0);
    ASSERT_EQ(context_->getRenderBatcher()->getVertexCount(), 4u);
    grtest::GlRecorder rec;
    target = nullptr;
    rec.recording = false;
    // The pending quad was drawn into the target before it went.
    const std::vector<std::string> calls = rec.calls;
    size_t draw = calls.size(), rebind = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].compare(0, 13, "DrawElements(") == 0 && draw == calls.size()) draw = i;
        if (calls[i] == "BindFramebuffer(36160, " + std::to_string(gr::gles2::defaultFramebuffer) + ")") rebind = i;
    }
    EXPECT_LT(draw, rebind);
    EXPECT_EQ(context_->getRenderTarget(), nullptr);
    EXPECT_EQ(context_->getFrameWidth(), 32);
    EXPECT_EQ(context_->getViewport(), gr::Rect(0, 0, 32, 16));
    EXPECT_EQ(static_cast<uint32_t>(boundFramebuffer()), gr::gles2::defaultFramebuffer);
    // And drawing reaches the screen again.
    context_->clear(0xFF00FF00u, true, false, false);
    context_->flush();
    EXPECT_EQ(pixels(20, 10), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(GL_ContextLifetimeTest, CreatingARenderTargetKeepsTheBoundOneBound) {
    lang::Ptr<gr::Texture> a = context_->createTexture(16, 8, 0, SF::A8B8G8R8, 8);
    context_->setRenderTarget(a.ptr());
    lang::Ptr<gr::Texture> b = context_->createTexture(8, 8, 0, SF::A8B8G8R8, 8);
    EXPECT_EQ(static_cast<uint32_t>(boundFramebuffer()),
              static_cast<gr::gles2::GL_Texture*>(a.ptr())->getFramebuffer());
    // Red over the top quarter of the target; its rows come back top first.
    context_->clear(0xFF000000u, true, false, false);
    context_->fillRect(0xFFFF0000u, 0, 0, 16, 2, 0);
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream;
    context_->saveScreenshot(*out, io::FILEFORMAT_RAW);
    ASSERT_EQ(out->buffer().size(), 16u * 8 * 4);
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 16 + static_cast<size_t>(x)) * 4;
        return std::vector<uint8_t>(out->buffer().begin() + static_cast<long>(i),
                                    out->buffer().begin() + static_cast<long>(i + 4));
    };
    EXPECT_EQ(at(3, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(at(3, 2), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(at(15, 7), (std::vector<uint8_t>{0, 0, 0, 255}));
    context_->setRenderTarget(nullptr);
}

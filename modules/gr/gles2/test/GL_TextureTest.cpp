// Texture creation limits, formats, uploads with pixel read-back, render targets,
// locks and resource restore.
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <gr/gles2/isExtensionSupported.h>
#include <lang/Exception.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "DrawHelper.h"
#include "GlTestSupport.h"

using namespace gr::gles2;
using grtest::FakeDriver;
using grtest::GlRecorder;
using SF = img::SurfaceFormat;

namespace {

class GL_TextureTest : public grtest::GlTest {
protected:
    // Returns the exception text, or an empty string when creation succeeds. The texture is
    // released at the end of the try block, so nothing is left over for the next call. Exceptions
    // other than GraphicsException pass through and fail the test.
    std::string creationError(int w, int h, int mip, SF f, int usage = 0) {
        try {
            lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, w, h, mip, f, usage);
        } catch (const gr::GraphicsException& e) {
            return e.what();
        }
        return "";
    }
    // Reads from the origin of the bound framebuffer. The callers compare the result with four
    // bytes per pixel in RGBA order, so a 2x2 read has to give 16 bytes.
    std::vector<uint8_t> pixels(int w, int h) { return host_->readPixels(0, 0, w, h); }
};

// Counts the calls that begin with p. Anchoring at position 0 matters: "TexImage2D(" must not
// count "CompressedTexImage2D(".
int countPrefix(const std::vector<std::string>& calls, const std::string& p) {
    int n = 0;
    for (const std::string& c : calls) n += c.compare(0, p.size(), p) == 0;
    return n;
}

}  // namespace

TEST_F(GL_TextureTest, SizeLimit) {
    grtest::GlTableGuard guard;
    // The last argument is the maximum texture size the fake reports. 2048 itself is still allowed
    // and 2049 is not; the 16x4096 case shows that the height is checked as well as the width.
    FakeDriver::install(gl, nullptr, 2048);
    EXPECT_EQ(creationError(2048, 1, 0, SF::A8B8G8R8), "");
    EXPECT_EQ(creationError(2049, 1, 0, SF::A8B8G8R8),
              "Texture is too large: 2049x1, maximum supported size: 2048x2048");
    EXPECT_EQ(creationError(16, 4096, 0, SF::A8B8G8R8),
              "Texture is too large: 16x4096, maximum supported size: 2048x2048");
}

TEST_F(GL_TextureTest, NonPowerOfTwoWithoutExtension) {
    GlRecorder rec;
    FakeDriver::install(rec.forwardTable(), "GL_OES_depth24", 0);
    // 100 is not a power of two, and OpenGL ES 2 without the extension samples such textures only
    // with edge clamping. Hence both wrap modes (10242 and 10243) must be set to clamp-to-edge,
    // 33071.
    EXPECT_EQ(creationError(100, 64, 0, SF::A8B8G8R8), "");
    EXPECT_EQ(rec.matching("TexParameteri(3553, 10242"), (std::vector<std::string>{"TexParameteri(3553, 10242, 33071)"}));
    EXPECT_EQ(rec.matching("TexParameteri(3553, 10243"), (std::vector<std::string>{"TexParameteri(3553, 10243, 33071)"}));
    // Drops the GenTextures call of the successful creation above, which would otherwise spoil the
    // check that the refused one generated nothing.
    rec.calls.clear();
    EXPECT_EQ(creationError(100, 64, 1, SF::A8B8G8R8), "Mipmapping is not supported with non power-of-two textures");
    EXPECT_TRUE(rec.matching("GenTextures").empty());  // refused before any GL object exists
    // Mesa lists the extension: mipmaps on any size are then allowed.
    FakeDriver::install(rec.forwardTable(), "GL_OES_texture_npot", 0);
    EXPECT_EQ(creationError(100, 64, 1, SF::A8B8G8R8), "");
}

TEST_F(GL_TextureTest, MipChainsAndFilters) {
    GlRecorder rec;
    { lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 64, 64, 6, SF::A8B8G8R8, 0); }
    // The mip argument counts the levels after the base, so 6 means levels 0 to 6: sizes 64, 32,
    // 16, 8, 4, 2 and 1, seven images in all.
    EXPECT_EQ(countPrefix(rec.calls, "TexImage2D("), 7);
    EXPECT_EQ(rec.matching("TexImage2D(3553, 6,"), (std::vector<std::string>{"TexImage2D(3553, 6, 6408, 1, 1, 0, 6408, 5121, p)"}));
    EXPECT_EQ(rec.matching("TexParameteri(3553, 10241"), (std::vector<std::string>{"TexParameteri(3553, 10241, 9985)"}));
    rec.calls.clear();
    { lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 64, 32, 3, SF::R5G6B5, 0); }
    // Level 3 of 64x32 is 8x4, so this chain stops before 1x1. OpenGL treats a texture with
    // missing levels as incomplete under a mipmap filter, so the minifying filter must be plain
    // linear (9729) instead of 9985.
    EXPECT_EQ(countPrefix(rec.calls, "TexImage2D("), 4);
    EXPECT_EQ(rec.matching("TexImage2D(3553, 3,"), (std::vector<std::string>{"TexImage2D(3553, 3, 6407, 8, 4, 0, 6407, 33635, p)"}));
    EXPECT_EQ(rec.matching("TexParameteri(3553, 10241"), (std::vector<std::string>{"TexParameteri(3553, 10241, 9729)"}));
    rec.calls.clear();
    { lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 1, 1, 0, SF::L8, 0); }
    // A 1x1 texture is a full chain with its base level alone, so it gets the mipmap filter even
    // though the mip argument is 0.
    EXPECT_EQ(rec.matching("TexParameteri(3553, 10241"), (std::vector<std::string>{"TexParameteri(3553, 10241, 9985)"}));
}

TEST_F(GL_TextureTest, BindsThroughTheStateRecord) {
    GlRecorder rec;
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 4, 4, 0, SF::A8B8G8R8, 0);
    // Unit 0 is already active: no ActiveTexture call; bind, then unbind at the end.
    EXPECT_TRUE(rec.matching("ActiveTexture").empty());
    // The name exists only after creation, so the expected text is built from it. The list is
    // compared whole, so an extra bind would fail too.
    EXPECT_EQ(rec.matching("BindTexture"), (std::vector<std::string>{
                                               "BindTexture(3553, " + std::to_string(t->getTextureName()) + ")",
                                               "BindTexture(3553, 0)"}));
    // The record must follow the unbind. If it still named this texture, a later bind through the
    // record could be skipped while the driver has nothing bound.
    EXPECT_EQ(GL_State::current.textures[0], 0u);
    EXPECT_EQ(t->getRect(), gr::Rect(0, 0, 4, 4));
}

TEST_F(GL_TextureTest, UnsupportedFormats) {
    EXPECT_EQ(creationError(4, 4, 0, SF::R16F), "Unsupported texture format: R16F");
    EXPECT_EQ(creationError(4, 4, 0, SF::X8R8G8B8), "Unsupported texture format: X8R8G8B8");
    // The texture itself has a supported format here, so the exception below must come from upload
    // checking the format of its source data.
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 4, 4, 0, SF::A8B8G8R8, 0);
    // Eight bytes are fewer than a 4x4 R16F image needs, so upload has to refuse the format before
    // it reads the data.
    std::vector<uint8_t> data(8);
    try {
        t->upload(0, 0, data.data(), 8, 0, 4, 4, SF::R16F);
        ADD_FAILURE();
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.what(), "Unsupported texture format: R16F");
    }
}

TEST_F(GL_TextureTest, LocksAndReadBack) {
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 4, 4, 0, SF::A8B8G8R8, 0);
    try {
        // A refused lock must leave the texture unlocked, which the isReadLocked check after the
        // catch confirms.
        t->lock(gr::ContextObject::LOCK_WRITE);
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Only LOCK_READ is supported when locking texture");
    }
    EXPECT_FALSE(t->isReadLocked());
    t->lock(gr::ContextObject::LOCK_READ);
    EXPECT_TRUE(t->isReadLocked());
    t->unlock();
    EXPECT_FALSE(t->isReadLocked());
    // Room for a full 4x4 RGBA image: 4 rows of 16 bytes, the pitch passed below. The refusal
    // therefore cannot be blamed on the buffer size.
    uint8_t buffer[64];
    try {
        t->readBack(buffer, 16);
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Texture readback is not supported by OpenGL ES");
    }
}

// Takes each format through upload, drawing and read-back, so that a wrong channel order, bit
// layout or row pitch shows up as wrong pixels and not just as a different GL call.
TEST_F(GL_TextureTest, UploadAndReadBackEachFormat) {
    struct Case {
        SF::Type type;
        std::vector<uint8_t> texels;    // 2x2, rows top down
        std::vector<uint8_t> expected;  // RGBA per pixel
    };
    // The 16-bit texels are stored low byte first. For R5G5B5A1, the bytes 0x01, 0xF8 form 0xF801:
    // red 31, green 0, blue 0, alpha 1, which reads back as 255, 0, 0, 255. For R4G4B4A4, 0x8888
    // has 8 in each nibble, and 8 * 17 gives 136. Formats without alpha read back as 255, and A8
    // gives black with its own alpha.
    const std::vector<Case> cases = {
        {SF::B8G8R8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 255, 0, 128},
         {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 255, 0, 128, 255}},
        {SF::A8B8G8R8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        // 0xF800 red, 0x07E0 green, 0x001F blue, 0xFFFF white.
        {SF::R5G6B5, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
        {SF::L8, {0, 85, 170, 255}, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {SF::A8L8, {10, 20, 30, 40, 50, 60, 70, 80},
         {10, 10, 10, 20, 30, 30, 30, 40, 50, 50, 50, 60, 70, 70, 70, 80}},
        // R, G, B, A nibbles from the top down.
        {SF::R4G4B4A4, {0x0F, 0xF0, 0x0F, 0x0F, 0x00, 0x00, 0x88, 0x88},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 136, 136, 136, 136}},
        {SF::R5G5B5A1, {0x01, 0xF8, 0xC1, 0x07, 0x3E, 0x00, 0xFE, 0xFF},
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 0}},
        {SF::A8, {0, 64, 128, 255}, {0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 128, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SF(c.type).toString());
        lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 2, 2, 0, c.type, 0);
        // getMemoryUsage(2, 1) is the size of one row: 6 bytes for B8G8R8 and 2 for L8. Neither is
        // a multiple of 4, OpenGL's default row alignment for uploads, so these cases also cover
        // tightly packed rows.
        t->upload(0, 0, c.texels.data(), SF(c.type).getMemoryUsage(2, 1), 0, 2, 2, c.type);
        host_->bindScreen();
        // Grey with half alpha matches no expected pixel, so a quad that misses the area or gets
        // blended with the background is noticed.
        gl.ClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        grtest::drawTexture(*t, 2, 2, host_->getHeight());
        EXPECT_EQ(pixels(2, 2), c.expected);
    }
}

TEST_F(GL_TextureTest, RenderTargetIsClearedWholeUnderAScissor) {
    // The record and the driver are switched on together. The constructor works through the
    // record, so the two have to agree before it runs.
    GL_State::current.capabilities[GL_SCISSOR_TEST] = true;
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(0, 0, 1, 1);
    // Usage 8 makes the texture a render target, which the constructor clears. With the 1x1
    // scissor left in force, that clear would reach one pixel out of 64.
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 8, 8, 0, SF::A8B8G8R8, 8);
    // Sampled right after creation, before the test disables the scissor itself, to show that the
    // constructor turned it back on.
    GLboolean stillOn = glIsEnabled(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t->getFramebuffer());
    gl.Disable(GL_SCISSOR_TEST);
    std::vector<uint8_t> px(8 * 8 * 4);
    gl.ReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    host_->bindScreen();
    // Brings the record back in line with the direct gl.Disable above. This comes before the
    // checks because ASSERT_EQ returns at the first wrong pixel and would skip any cleanup after
    // it.
    GL_State::current.capabilities[GL_SCISSOR_TEST] = false;
    EXPECT_TRUE(stillOn);
    for (size_t i = 0; i < px.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(px.begin() + i, px.begin() + i + 4)), (std::vector<uint8_t>{255, 0, 255, 0}))
            << "pixel " << i / 4;
}

TEST_F(GL_TextureTest, RenderTargetHasDepthBufferAndStartsMagenta) {
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 16, 8, 0, SF::A8B8G8R8, 8);
    // These are ASSERTs because the queries below need real objects: binding name 0 would leave no
    // renderbuffer to ask about.
    ASSERT_NE(t->getFramebuffer(), 0u);
    ASSERT_NE(t->getDepthBuffer(), 0u);
    GLint w = 0, h = 0, format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, t->getDepthBuffer());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT16);
    // The screen's framebuffer is bound again, and depth writes are off.
    GLint bound = 0;
    // Asks the driver instead of the record, so a framebuffer left bound by the constructor cannot
    // go unnoticed.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), defaultFramebuffer);
    // Creating a target changes the record: depth writes end up off and the clear colour stays
    // magenta. Code that draws or clears afterwards must set its own values.
    EXPECT_FALSE(GL_State::current.depthWriteEnabled);
    EXPECT_EQ(GL_State::current.clearColor[0], 1.f);
    EXPECT_EQ(GL_State::current.clearColor[2], 1.f);

    gl.BindFramebuffer(GL_FRAMEBUFFER, t->getFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    uint8_t px[4] = {};
    gl.ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{255, 0, 255, 0}));
    host_->bindScreen();
    // usage 16 makes a target too; other bits do not.
    EXPECT_NE(lang::Ptr<GL_Texture>(new GL_Texture(nullptr, 4, 4, 0, SF::A8B8G8R8, 16))->getFramebuffer(), 0u);
    // The temporary Ptr lives until the end of the full expression, so the texture still exists
    // when getFramebuffer is called.
    EXPECT_EQ(lang::Ptr<GL_Texture>(new GL_Texture(nullptr, 4, 4, 0, SF::A8B8G8R8, 2))->getFramebuffer(), 0u);
}

TEST_F(GL_TextureTest, PVRTCWithExtensionUploadsCompressed) {
    GlRecorder rec;
    // The fakes go into the recorder's forward table and not into gl, so the calls are still
    // recorded even though a fake answers them.
    FakeDriver::install(rec.forwardTable(), "GL_IMG_texture_compression_pvrtc", 0);
    // The driver call itself is faked: Mesa would refuse the format.
    rec.forwardTable().CompressedTexImage2D = [](GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei,
                                                 const void*) {};
    // Creation must not allocate storage with TexImage2D, since the compressed upload below
    // defines the image.
    lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 8, 8, 0, SF::RGBA_PVRTC_GL_4BPP, 0);
    EXPECT_TRUE(rec.matching("TexImage2D").empty());
    std::vector<uint8_t> data(SF(SF::RGBA_PVRTC_GL_4BPP).getMemoryUsage(8, 8));
    // The pitch is 0 for compressed data; the byte count in the expected call comes from
    // getMemoryUsage for the whole 8x8 image.
    t->upload(0, 0, data.data(), 0, 0, 8, 8, SF::RGBA_PVRTC_GL_4BPP);
    EXPECT_EQ(rec.matching("CompressedTexImage2D"),
              (std::vector<std::string>{"CompressedTexImage2D(3553, 0, 35842, 8, 8, 0, " +
                                        std::to_string(data.size()) + ", p)"}));
}

TEST_F(GL_TextureTest, DXTWithS3TCUploadsCompressed) {
    // Without the extension the texture would be decoded in software and the call checks below
    // would make no sense, so the test stops here.
    ASSERT_TRUE(gr::gles2::isExtensionSupported("GL_EXT_texture_compression_s3tc"));  // Mesa has it
    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    const struct {
        SF::Type type;
        int glFormat;
    } cases[] = {{SF::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
                 {SF::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
                 {SF::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SF(c.type).toString());
        const SF format(c.type);
        std::vector<uint8_t> data(format.getMemoryUsage(8, 8));
        for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
        // The software decoder gives DXT3/DXT5 colour blocks with c0 <= c1 a black
        // fourth colour, where GPUs interpolate: keep c0 > c1 so both agree.
        if (c.type != SF::DXT1) {
            for (size_t block = 0; block < data.size(); block += 16) {
                // A DXT3 or DXT5 block has 16 bytes: 8 of alpha, then 8 of colour. The colour half
                // starts with c0 and c1, each stored low byte first.
                uint8_t* w = &data[block + 8];
                uint16_t c0 = static_cast<uint16_t>(w[0] | w[1] << 8), c1 = static_cast<uint16_t>(w[2] | w[3] << 8);
                if (c0 < c1) std::swap(c0, c1);
                // Equal endpoints are moved apart without wrapping: 5 and 5 become 5 and 4, while
                // 0 and 0 become 1 and 0, because lowering c1 from 0 would give 65535 and reverse
                // the order.
                if (c0 == c1) c0 == 0 ? ++c0 : --c1;
                w[0] = static_cast<uint8_t>(c0);
                w[1] = static_cast<uint8_t>(c0 >> 8);
                w[2] = static_cast<uint8_t>(c1);
                w[3] = static_cast<uint8_t>(c1 >> 8);
            }
        }
        std::vector<uint8_t> expected(8 * 8 * 4);
        // The reference image comes from the software decoder, fed with the same blocks and
        // written as RGBA rows of 8 * 4 = 32 bytes.
        SF(SF::A8B8G8R8).copyRect(expected.data(), 32, nullptr, nullptr, format, data.data(),
                                  format.getMemoryUsage(8, 1), nullptr, nullptr, 8, 8);
        // Created inside the loop so that the expected call lists hold the calls for one format at
        // a time.
        GlRecorder rec;
        lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 8, 8, 0, c.type, 0);
        EXPECT_TRUE(rec.matching("TexImage2D").empty());  // compressed storage comes with the upload
        t->upload(0, 0, data.data(), 0, 0, 8, 8, c.type);
        EXPECT_EQ(rec.matching("CompressedTexImage2D"),
                  (std::vector<std::string>{"CompressedTexImage2D(3553, 0, " + std::to_string(c.glFormat) +
                                            ", 8, 8, 0, " + std::to_string(data.size()) + ", p)"}));
        rec.recording = false;
        // The recorder shows only that the call was made; this shows that the driver accepted its
        // format and size.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        host_->bindScreen();
        grtest::drawTexture(*t, 8, 8, host_->getHeight());
        // The GPU widens 5:6:5 by bit replication, the software decoder by scaling:
        // channels may differ by a step or two.
        const std::vector<uint8_t> got = pixels(8, 8);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        // The bytes are promoted to int before the subtraction, so a negative difference is kept
        // and abs gives the true distance.
        for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
        EXPECT_LE(worst, 2);
    }
}

TEST_F(GL_TextureTest, CompressedFormatsWithoutExtensionAreDecodedInSoftware) {
    std::mt19937 rng(7);
    for (SF::Type type : {SF::RGBA_PVRTC_GL_4BPP, SF::RGB_PVRTC_GL_2BPP, SF::ETC1_RGB_4BPP, SF::DXT1, SF::DXT3,
                          SF::DXT5}) {
        SCOPED_TRACE(SF(type).toString());
        grtest::GlTableGuard guard;
        // The list is replaced as a whole, so formats the real driver supports, such as DXT, also
        // have to take the software path here.
        FakeDriver::install(gl, "GL_OES_texture_npot", 0);  // neither compressed extension
        const SF format(type);
        std::vector<uint8_t> data(format.getMemoryUsage(16, 8));
        for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> expected(16 * 8 * 4);
        SF(SF::A8B8G8R8).copyRect(expected.data(), 64, nullptr, nullptr, format, data.data(),
                                  format.getMemoryUsage(16, 1), nullptr, nullptr, 16, 8);
        // A format without alpha must read back as opaque, so each fourth byte of the reference is
        // set to 255 before comparing.
        if (!format.hasAlpha())
            for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
        // As a render target (usage 8) the texture can be read through its own framebuffer, with
        // no drawing or filtering in between. That is why the comparison below can be exact,
        // unlike the DXT test with its tolerance of 2.
        lang::Ptr<GL_Texture> t = new GL_Texture(nullptr, 16, 8, 0, type, 8);
        // The texture keeps reporting the compressed format it was created with, although its
        // pixels are stored decoded.
        EXPECT_EQ(t->getFormat(), format);
        t->upload(0, 0, data.data(), 0, 0, 16, 8, type);
        gl.BindFramebuffer(GL_FRAMEBUFFER, t->getFramebuffer());
        std::vector<uint8_t> got(expected.size());
        gl.ReadPixels(0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        host_->bindScreen();
        EXPECT_EQ(got, expected);
    }
}

TEST_F(GL_TextureTest, TrackedUploadsAreShadowedAndRestored) {
    lang::Ptr<grtest::TestContext> context = new grtest::TestContext;
    // Tracking has to be on before the uploads, because a shadow copy is taken during upload; a
    // context that never turned it on keeps none, as the last test shows.
    context->setResourceTracking(true);
    lang::Ptr<GL_Texture> t = new GL_Texture(context.ptr(), 2, 2, 0, SF::A8B8G8R8, 8);
    context->trackTexture(t.ptr());
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
    t->upload(0, 0, red, 4, 0, 1, 1, SF::A8B8G8R8);
    t->upload(1, 0, green, 4, 0, 1, 1, SF::A8B8G8R8);
    t->upload(0, 1, blue, 4, 0, 1, 1, SF::A8B8G8R8);
    // An ASSERT, because the lines below index the second shadow. Uploads are kept in call order,
    // so entry 1 is the green texel at x = 1.
    ASSERT_EQ(t->getShadows().size(), 3u);
    EXPECT_EQ(t->getShadows()[1]->x, 1u);
    EXPECT_EQ(t->getShadows()[1]->data, std::vector<uint8_t>(green, green + 4));

    // Release drops the GL objects and zeroes their names but keeps the shadows, which are what
    // the restore rebuilds the image from.
    context->releaseResources();
    EXPECT_EQ(t->getTextureName(), 0u);
    EXPECT_EQ(t->getFramebuffer(), 0u);
    // Created after the release, so the three TexSubImage2D calls counted below come from the
    // replay and not from the original uploads.
    GlRecorder rec;
    context->restoreResources();
    EXPECT_EQ(countPrefix(rec.calls, "TexSubImage2D("), 3);
    // If the replay went through the recording path, the list would grow from 3 to 6 here and
    // again with each later restore.
    EXPECT_EQ(t->getShadows().size(), 3u);  // the replay records nothing
    ASSERT_NE(t->getFramebuffer(), 0u);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t->getFramebuffer());
    uint8_t px[16];
    gl.ReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, px);
    host_->bindScreen();
    // Row 0 of GL is the first uploaded row; (1, 1) keeps the target's clear colour.
    EXPECT_EQ(std::vector<uint8_t>(px, px + 16),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 255, 0}));

    EXPECT_EQ(context->getTrackedTextures().size(), 1u);
    // Dropping the test's pointer must be enough to take the texture off the context's list; an
    // entry that outlived its texture would be used by the next release or restore.
    t = nullptr;
    EXPECT_TRUE(context->getTrackedTextures().empty());
}

TEST_F(GL_TextureTest, UntrackedContextRecordsNothing) {
    lang::Ptr<grtest::TestContext> context = new grtest::TestContext;
    lang::Ptr<GL_Texture> t = new GL_Texture(context.ptr(), 2, 2, 0, SF::A8B8G8R8, 0);
    // With tracking off, registering the texture has no effect and the upload keeps no copy, so
    // such a context holds no duplicate of its pixel data.
    context->trackTexture(t.ptr());
    const uint8_t px[16] = {};
    t->upload(0, 0, px, 8, 0, 2, 2, SF::A8B8G8R8);
    EXPECT_TRUE(t->getShadows().empty());
    EXPECT_TRUE(context->getTrackedTextures().empty());
}

// Screenshots (rows written top first, through the file and stream forms) and
// screen captures (a reusable target, the size check, render targets, and the
// captured pixels drawn again).
#include <gr/Image.h>
#include <gr/Texture.h>
#include <img/ImageReader.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>

#include "ContextTestSupport.h"

using grtest::GlRecorder;
using SF = img::SurfaceFormat;

namespace {

class ScreenshotTest : public grtest::ContextTest {
protected:
    // The screen is 64 x 32 in every test here, so the literal sizes, row numbers and buffer
    // lengths below all depend on these two arguments.
    ScreenshotTest() : ContextTest(64, 32) {}
    // Red over the top quarter of the screen, black below.
    void drawRedTop() {
        context_->clear(0xFF000000u, true, false, false);
        // Rows 0 to 7 of 32 turn red. The rectangle may still wait in the batcher on return, so
        // callers must not assume that it has reached GL.
        context_->fillRect(0xFFFF0000u, 0, 0, 64, 8, 0);
    }
    // Decodes the file to four bytes a pixel in the order red, green, blue, alpha, the order of
    // RED and BLACK, and returns the size through w and h.
    static std::vector<uint8_t> readPng(const std::string& path, uint32_t& w, uint32_t& h) {
        img::ImageReader reader(new io::FileInputStream(path), io::FILEFORMAT_PNG);
        w = reader.getWidth();
        h = reader.getHeight();
        std::vector<uint8_t> out(reader.getSurfaceSize(SF::A8B8G8R8));
        reader.readSurface(out.data(), out.size(), SF::A8B8G8R8);
        return out;
    }
};

const std::vector<uint8_t> RED = {255, 0, 0, 255};
const std::vector<uint8_t> BLACK = {0, 0, 0, 255};

// Copies the four bytes of one pixel out of tightly packed rows. With width 64, pixel (63, 7)
// starts at (7 * 64 + 63) * 4 = 2044. There is no bounds check, so x and y must lie inside the
// image.
std::vector<uint8_t> at(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return std::vector<uint8_t>(rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i + 4));
}

}  // namespace

TEST_F(ScreenshotTest, FileIsWrittenTopRowFirst) {
    drawRedTop();
    const std::string path = scratchFolder() + "/shot.png";
    // Recording starts after drawRedTop(), so a DrawElements call found in the log was issued by
    // saveScreenshot itself.
    GlRecorder rec;
    context_->saveScreenshot(path);
    // The batcher was flushed first and the whole frame read.
    ASSERT_EQ(rec.matching("ReadPixels(").size(), 1u);
    EXPECT_EQ(rec.matching("ReadPixels(")[0], "ReadPixels(0, 0, 64, 32, 6408, 5121, p)");
    // Gives the index of the first call that starts with prefix, or the log's length if there is
    // none. A missing DrawElements therefore yields the largest value and fails the comparison
    // below.
    const auto position = [&](const std::string& prefix) {
        for (size_t i = 0; i < rec.calls.size(); ++i)
            if (rec.calls[i].compare(0, prefix.size(), prefix) == 0) return i;
        return rec.calls.size();
    };
    EXPECT_LT(position("DrawElements("), position("ReadPixels("));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> png = readPng(path, w, h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    EXPECT_EQ(at(png, w, 0, 0), RED);
    // Row 7 is the last red one and row 8 the first black one, so these checks catch both a
    // flipped picture and a shift by a single row.
    EXPECT_EQ(at(png, w, 63, 7), RED);
    EXPECT_EQ(at(png, w, 0, 8), BLACK);
    EXPECT_EQ(at(png, w, 63, 31), BLACK);

    // The stream form with raw pixels: the same rows.
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream;
    context_->saveScreenshot(*out, io::FILEFORMAT_RAW);
    // Raw output is the bare pixels, 64 * 32 * 4 = 8192 bytes with no header, which lets it be
    // compared byte for byte with the decoded PNG.
    ASSERT_EQ(out->buffer().size(), 64u * 32 * 4);
    EXPECT_EQ(out->buffer(), png);

    // Missing parent folders are not created; the failure reaches the caller as an exception.
    EXPECT_THROW(context_->saveScreenshot(scratchFolder() + "/no/such/folder/shot.png"), io::IOException);
}

TEST_F(ScreenshotTest, CaptureReusesItsTargetAndChecksTheSize) {
    drawRedTop();
    // Taken as a baseline, because the checks are about the images added by the captures and not
    // about the total.
    const unsigned long images = context_->getStatistics().imagesCreated;
    GlRecorder rec;
    lang::Ptr<gr::Image> first = context_->captureScreen(nullptr);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isScreenCapture());
    EXPECT_EQ(first->getWidth(), 64);
    EXPECT_EQ(first->getHeight(), 32);
    EXPECT_EQ(first->getFormat(), SF(SF::B8G8R8));
    EXPECT_EQ(context_->getStatistics().imagesCreated, images + 1);
    EXPECT_EQ(rec.matching("CopyTexImage2D("),
              std::vector<std::string>{"CopyTexImage2D(3553, 0, 6407, 0, 0, 64, 32, 0)"});
    // Passing the earlier capture back must refill that same object: the pointer is unchanged and
    // the image count stays at images + 1.
    lang::Ptr<gr::Image> second = context_->captureScreen(first);
    EXPECT_EQ(second.ptr(), first.ptr());
    EXPECT_EQ(context_->getStatistics().imagesCreated, images + 1);

    // The height matches the screen and only the width differs, so comparing one dimension would
    // not be enough to refuse it.
    lang::Ptr<gr::Image> wrong = context_->createImage(32, 32, 0, SF::B8G8R8, 0);
    // Drops the copies logged by the two good captures, so that the last check sees only what the
    // refused one did.
    rec.calls.clear();
    try {
        context_->captureScreen(wrong);
        // Reached only if nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the message is checked too.
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "Wrong size capture target image");
    }
    // The size must be checked before GL is touched, so a refused target keeps its contents.
    EXPECT_TRUE(rec.matching("CopyTexImage2D(").empty());
}

TEST_F(ScreenshotTest, CapturedPixelsDrawAgain) {
    drawRedTop();
    lang::Ptr<gr::Image> shot = context_->captureScreen(nullptr);
    // Blue covers the old frame, so red or black found afterwards can only have come from the
    // captured image.
    context_->clear(0xFF0000FFu, true, false, false);
    shot->draw(0, 0, 64, 32, 0, 0, 64, 32, nullptr, nullptr);
    context_->flush();
    // The copy's rows are GL's: bottom first, so the source rectangle's top is the
    // frame's bottom; drawn with v growing downwards the picture comes out flipped.
    const std::vector<uint8_t> top = pixels(10, 2);
    // Red filled rows 0 to 7 of the frame, so in the flipped picture it fills rows 24 to 31: row
    // 29 is red and row 2 is black.
    const std::vector<uint8_t> bottom = pixels(10, 29);
    EXPECT_EQ(top, BLACK);
    EXPECT_EQ(bottom, RED);
}

TEST_F(ScreenshotTest, RenderTargetsAreCapturedAtTheirSize) {
    // The size differs from the screen's in both directions, so a capture that used the screen's
    // size would be noticed.
    lang::Ptr<gr::Texture> target = context_->createTexture(16, 8, 0, SF::A8B8G8R8, 8);
    context_->setRenderTarget(target.ptr());
    context_->clear(0xFF00FF00u, true, false, false);
    lang::Ptr<gr::Image> shot = context_->captureScreen(nullptr);
    EXPECT_EQ(shot->getWidth(), 16);
    EXPECT_EQ(shot->getHeight(), 8);
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream;
    context_->saveScreenshot(*out, io::FILEFORMAT_RAW);
    ASSERT_EQ(out->buffer().size(), 16u * 8 * 4);
    // The target has one colour, so the first pixel is enough: 0xFF00FF00 has alpha in its top
    // byte and comes out as 0, 255, 0, 255.
    EXPECT_EQ(std::vector<uint8_t>(out->buffer().begin(), out->buffer().begin() + 4),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    // Going back to the screen changes the size that a capture target must have, so the 16 x 8
    // image that was just filled is now refused.
    context_->setRenderTarget(nullptr);
    EXPECT_THROW(context_->captureScreen(shot), lang::Exception);  // the screen is 64 x 32
}

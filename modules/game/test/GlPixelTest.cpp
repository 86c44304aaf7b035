// A few pixel checks on the real headless OpenGL ES 2 context: a sprite cut from an
// image, a mirrored composite part, and a screen capture drawn back the right way up.
#include <memory>
#include <vector>

#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>
#include <gtest/gtest.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>

namespace {

// Draws small sprites into a 64 x 64 headless surface and reads single pixels back to check where
// each colour landed. SetUp creates the host before the context, clears to opaque black and builds
// a sheet over a red and blue image. The tests then draw from that sheet, or from a captured
// screen, and compare what pixel() returns with the four RGBA colours below. Points just outside a
// sprite are expected to stay black, so a shifted or wrongly sized sprite shows up.
constexpr int SIZE = 64;
const std::vector<uint8_t> RED = {255, 0, 0, 255}, BLUE = {0, 0, 255, 255}, GREEN = {0, 255, 0, 255},
                           BLACK = {0, 0, 0, 255};

class GlPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.reset(new gr::gles2::EglHeadlessHost(SIZE, SIZE));
        io::setBundlePath(std::string(PLUMORA_SOURCE_DIR) + "/data/");
        context_ = gr::gles2::createContext(SIZE, SIZE, gr::Context::ORIENTATION_0, &present, nullptr);
        context_->setShaderPath("shaders/");
        context_->clear(0xFF000000u, true, true, false);
        // 8 x 8, opaque: left half red, right half blue.
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) rgba.insert(rgba.end(), (x < 4 ? RED : BLUE).begin(), (x < 4 ? RED : BLUE).end());
        lang::Ptr<gr::Image> image = context_->createImage(8, 8, 0, img::SurfaceFormat::A8B8G8R8, 0);
        // The fourth argument is the length of a row in bytes: 8 texels of 4 bytes, 32 in all.
        image->upload(0, 0, rgba.data(), 8 * 4, 0, 8, 8, img::SurfaceFormat::A8B8G8R8);
        sheet_ = new game::SpriteSheet(image.ptr());
    }
    void TearDown() override {
        // Released in the reverse order of SetUp: the sheet holds an image made by the context,
        // and the context draws on the host's surface.
        sheet_ = nullptr;
        context_ = nullptr;
        host_.reset();
    }
    std::vector<uint8_t> pixel(int x, int y) {
        // Flushed before the read, so that the draws issued so far are in the pixels fetched.
        context_->flush();
        return host_->readPixels(x, y, 1, 1);
    }
    static void present() {}

    iotest::FolderGuard folders_;
    std::unique_ptr<gr::gles2::EglHeadlessHost> host_;
    lang::Ptr<gr::Context> context_;
    lang::Ptr<game::SpriteSheet> sheet_;
};

}  // namespace

TEST_F(GlPixelTest, SpriteDrawsItsRectangleAtTheAnchor) {
    game::Sprite* right = sheet_->addSprite("right", 4, 0, 4, 8, 0, 0, 0);
    // The 4 x 8 sprite ends at the anchor point: it covers x 16 to 19 and y 22 to 29. So (19, 29)
    // is its last pixel, while x 20 and y 21 lie just outside.
    right->draw(context_.ptr(), game::Anchor(game::Anchor::BOTTOM, game::Anchor::RIGHT), 20, 30);
    EXPECT_EQ(pixel(17, 25), BLUE);
    EXPECT_EQ(pixel(19, 29), BLUE);
    EXPECT_EQ(pixel(15, 25), BLACK);
    EXPECT_EQ(pixel(20, 25), BLACK);
    EXPECT_EQ(pixel(17, 21), BLACK);
}

TEST_F(GlPixelTest, FlippedCompositePartIsMirroredAboutItsPivot) {
    game::Sprite* split = sheet_->addSprite("split", 0, 0, 8, 8, 4, 4, 0);
    game::CompoSprite compo;
    // Pivot (4, 4), scale 2 and flip -1 turn the 8 x 8 sprite into x 24 to 39, with the source's
    // right half on the left.
    compo.addEntry("split", "", split, {0, 0}, {2, 2}, {-1, 1}, 0);
    compo.draw(context_.ptr(), game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT), 32, 32);
    // 16 x 16 around (32, 32), blue now on the left.
    EXPECT_EQ(pixel(26, 32), BLUE);
    EXPECT_EQ(pixel(37, 32), RED);
    EXPECT_EQ(pixel(22, 32), BLACK);
    EXPECT_EQ(pixel(41, 32), BLACK);
}

TEST_F(GlPixelTest, CapturedScreenDrawsBackUpright) {
    lang::Ptr<game::Resources> resources = new game::Resources(context_.ptr());
    context_->fillRect(0xFFFF0000u, 0, 0, 32, 16, 0);  // red strip at the top
    context_->fillRect(0xFF00FF00u, 0, 48, 32, 16, 0); // green strip at the bottom
    resources->captureSprite("shot");
    game::Sprite* shot = resources->getSprite("shot");
    ASSERT_NE(shot, nullptr);
    context_->clear(0xFF000000u, true, true, false);
    EXPECT_EQ(pixel(4, 4), BLACK);
    shot->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_EQ(pixel(4, 4), RED);
    EXPECT_EQ(pixel(4, 60), GREEN);
    EXPECT_EQ(pixel(40, 4), BLACK);
    // The second capture refreshes the same image.
    gr::Image* image = resources->getSpriteSheet("shot")->getTexture();
    context_->clear(0xFF0000FFu, true, true, false);
    resources->captureSprite("shot");
    // The image must be reused, because the sprite fetched before the second capture is drawn
    // again below and has to show the new blue screen.
    EXPECT_EQ(resources->getSpriteSheet("shot")->getTexture(), image);
    context_->clear(0xFF000000u, true, true, false);
    shot->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_EQ(pixel(40, 40), BLUE);
}

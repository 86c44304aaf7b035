// A whole headless frame as the engine's main program draws it: a bundle folder
// with the engine's effect files and a PNG, the image loaded by path, 1,000 sprites
// in one batch, the statistics, and a screenshot whose pixels show the sprites.
#include <gr/Image.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>

#include <filesystem>

#include "ContextTestSupport.h"

using SF = img::SurfaceFormat;

namespace {

// 40 x 25 cells make the 1,000 sprites, and cells of 8 pixels make a 320 x 200 screen. The
// expected counts and the sampled cells in the first test are literals and must change with these.
constexpr int COLUMNS = 40;
constexpr int ROWS = 25;
constexpr int CELL = 8;

class SpriteFrameTest : public grtest::ContextTest {
protected:
    SpriteFrameTest() : ContextTest(COLUMNS * CELL, ROWS * CELL) {}

    void SetUp() override {
        // The base class goes first, since the steps below use the scratch folder and context_.
        ContextTest::SetUp();
        bundle_ = scratchFolder() + "/bundle/";
        // copy_file does not create folders, so the target folder has to exist before the loop.
        std::filesystem::create_directories(bundle_ + "shaders");
        for (const auto& entry : std::filesystem::directory_iterator(grtest::sourceRoot() + "/data/shaders"))
            std::filesystem::copy_file(entry.path(), bundle_ + "shaders/" + entry.path().filename().string());
        // 8 x 8: left half red, right half blue, opaque.
        writeSprite("sprites/split.png", {255, 0, 0, 255}, {0, 0, 255, 255});
        writeSprite("sprites/green.png", {0, 255, 0, 255}, {0, 255, 0, 255});
        // From here on, names such as sprites/split.png are looked up inside the bundle folder,
        // which is why the files are written first.
        io::setBundlePath(bundle_);
        context_->setShaderPath("shaders/");
    }
    void TearDown() override {
        // The members would otherwise live until the fixture is destroyed, which is after the base
        // class has torn down; their references are dropped while the context is still there.
        sprite_ = other_ = nullptr;
        ContextTest::TearDown();
    }

    // Writes a CELL x CELL PNG whose columns 0 to 3 have the colour left and columns 4 to 7 the
    // colour right. Both arguments must hold four bytes in red, green, blue, alpha order; equal
    // ones give a plain sprite.
    void writeSprite(const std::string& name, const std::vector<uint8_t>& left, const std::vector<uint8_t>& right) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x) rgba.insert(rgba.end(), x < CELL / 2 ? left.begin() : right.begin(),
                                                       x < CELL / 2 ? left.end() : right.end());
        std::filesystem::create_directories(std::filesystem::path(bundle_ + name).parent_path());
        lang::Ptr<io::FileOutputStream> out = new io::FileOutputStream(bundle_ + name);
        img::ImageWriter::write(out.ptr(), io::FILEFORMAT_PNG, rgba.data(), CELL, CELL, SF::A8B8G8R8);
    }

    // Ends with a slash, because file names are appended to it directly.
    std::string bundle_;
    lang::Ptr<gr::Image> sprite_, other_;
};

}  // namespace

TEST_F(SpriteFrameTest, ThousandSpritesOneBatchAndAScreenshot) {
    sprite_ = context_->createImage(std::string("sprites/split.png"));
    ASSERT_TRUE(sprite_);
    EXPECT_EQ(sprite_->getWidth(), CELL);

    {
        // The inner block ends the scene before present() is called.
        gr::Context::SceneScope scene(context_.ptr());
        context_->clear(0xFF000000u, true, true, true);
        // Each sprite 6 x 6 in its 8 x 8 cell, the last two columns and rows left black.
        for (int i = 0; i < COLUMNS * ROWS; ++i)
            sprite_->draw(static_cast<float>(i % COLUMNS * CELL), static_cast<float>(i / COLUMNS * CELL), 6, 6, 0,
                          0, CELL, CELL, nullptr, nullptr);
    }
    context_->present();

    // Read after present(), when the pending batch has been drawn; before that the flush and draw
    // counts could still be short.
    const gr::Context::Statistics& s = context_->getStatistics();
    EXPECT_EQ(s.quadsBatched, 1000u);
    EXPECT_EQ(s.batchesFlushed, 1u);
    EXPECT_EQ(s.primitivesDrawn, 1u);  // the sprite material has one pass
    // Each quad has four vertices and two triangles, so 1,000 sprites give 4,000 and 2,000.
    EXPECT_EQ(s.verticesDrawn, 4000u);
    EXPECT_EQ(s.trianglesDrawn, 2000u);
    EXPECT_EQ(s.imagesCreated, 1u);
    EXPECT_EQ(presentCount(), 1);

    const std::string shot = scratchFolder() + "/frame.png";
    context_->saveScreenshot(shot);
    img::ImageReader reader(new io::FileInputStream(shot), io::FILEFORMAT_PNG);
    // This has to stop the test on failure, because the pixel lookup below uses COLUMNS * CELL as
    // the row length.
    ASSERT_EQ(reader.getWidth(), static_cast<uint32_t>(COLUMNS * CELL));
    std::vector<uint8_t> rgba(reader.getSurfaceSize(SF::A8B8G8R8));
    reader.readSurface(rgba.data(), rgba.size(), SF::A8B8G8R8);
    // Pixel (313, 193) starts at (193 * 320 + 313) * 4 = 248292.
    const auto pixel = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * COLUMNS * CELL + static_cast<size_t>(x)) * 4;
        return std::vector<uint8_t>(rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i + 4));
    };
    const std::vector<uint8_t> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, black = {0, 0, 0, 255};
    // First, a middle and the last sprite; rows are top first.
    for (const auto& cell : {std::make_pair(0, 0), std::make_pair(17, 12), std::make_pair(39, 24)}) {
        // Cell (17, 12) is sprite 12 * 40 + 17 = 497, with its corner at (136, 96). Its 8 source
        // columns are squeezed into 6 pixels, so offsets 0 to 2 are red and 3 to 5 blue, while
        // offsets 6 and 7 stay black in both directions.
        const int x = cell.first * CELL, y = cell.second * CELL;
        EXPECT_EQ(pixel(x + 1, y + 1), red) << cell.first << "," << cell.second;
        EXPECT_EQ(pixel(x + 4, y + 4), blue) << cell.first << "," << cell.second;
        EXPECT_EQ(pixel(x + 7, y + 3), black) << cell.first << "," << cell.second;
        EXPECT_EQ(pixel(x + 3, y + 7), black) << cell.first << "," << cell.second;
    }
}

TEST_F(SpriteFrameTest, AlternatingImagesAreOneBatchEach) {
    // Even positions draw the split sprite and odd ones the green sprite, so the image changes at
    // every draw and no two neighbouring quads can share a batch: ten quads give ten flushes.
    sprite_ = context_->createImage(std::string("sprites/split.png"));
    other_ = context_->createImage(std::string("sprites/green.png"));
    for (int i = 0; i < 10; ++i)
        (i % 2 ? other_ : sprite_)->draw(static_cast<float>(i * CELL), 0, CELL, CELL, 0, 0, CELL, CELL, nullptr,
                                         nullptr);
    // Sends out the last batch, which no further image change would flush.
    context_->present();
    const gr::Context::Statistics& s = context_->getStatistics();
    EXPECT_EQ(s.quadsBatched, 10u);
    EXPECT_EQ(s.batchesFlushed, 10u);
    EXPECT_EQ(s.primitivesDrawn, 10u);
    // x = 9 falls in the second cell, which is green; x = 1 falls in the left, red half of the
    // first.
    EXPECT_EQ(pixels(CELL + 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(pixels(1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
}

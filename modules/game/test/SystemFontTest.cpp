/*
 * Exercises SystemFont and LabelPool through a recording context whose images keep their uploaded
 * pixels, so tests can count rendered labels, check draw positions and read texels. The fixture's
 * font() builds fonts on one context; drawString then renders a new image or reuses a label from
 * the shared LabelPool, and each visible draw lands in the context's log. The pool outlives a
 * single test and empties when its last user goes, so the exact label counts below need earlier
 * fonts to be gone. The closing tests drive the pool and its labels directly, with images of known
 * size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>

#include "RecordingContext.h"

using namespace gametest;
using game::Anchor;
using game::LabelPool;
using game::SystemFont;

namespace {

// Images that keep what is uploaded into them.
class PixelImage : public RecordingImage {
public:
    PixelImage(gr::Context* context, DrawLog log, int w, int h) : RecordingImage(context, log, w, h, false, w, h) {}
    // Copies pitch * height bytes and replaces what was kept before. The offsets and the width are
    // ignored, so the copy stands for the whole image only when the upload covers it.
    void upload(int, int, const void* data, size_t pitch, int, int, int height, const img::SurfaceFormat&) override {
        pixels.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + pitch * height);
        this->pitch = pitch;
    }
    // Four bytes per pixel, rows pitch bytes apart: with a pitch of 40, at(3, 2) is byte 2 * 40 +
    // 3 * 4 = 92. There is no bounds check, and the next upload invalidates the pointer.
    const uint8_t* at(int x, int y) const { return pixels.data() + static_cast<size_t>(y) * pitch + x * 4; }
    std::vector<uint8_t> pixels;
    size_t pitch = 0;
};

class PixelContext : public RecordingContext {
public:
    using RecordingContext::createImage;
    // Overriding one createImage overload hides the others, hence the using declaration above.
    gr::Image* createImage(int w, int h, int, const img::SurfaceFormat&, int) override {
        PixelImage* image = new PixelImage(this, draws, w, h);
        images.push_back(image);
        return image;
    }
    // Counted references keep an image readable after the pool has dropped its label; the size
    // tells how many images were created, whereas draws counts the drawing calls.
    std::vector<lang::Ptr<PixelImage>> images;
};

const gr::Color RED(0xFFFF0000u);
const gr::Color BLUE(0xFF0000FFu);
const gr::Color BLACK(0xFF000000u);
const Anchor TOP_LEFT(Anchor::TOP, Anchor::LEFT);

class SystemFontTest : public ::testing::Test {
protected:
    lang::Ptr<SystemFont> font(const std::string& name = "DejaVuSans", int size = 20, const gr::Color& color = RED,
                               int stroke = 0, const gr::Color& strokeColor = BLACK) {
        return new SystemFont(&context, name, size, color, 0, stroke, strokeColor);
    }
    PixelContext context;
};

TEST_F(SystemFontTest, UnknownFontsAndStylesThrowAndLeaveNoUser) {
    // Taken as a baseline, so the test compares user counts before and after instead of assuming a
    // number.
    const uint32_t users = LabelPool::getInstance().getUsers();
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { font("NoSuchFont"); }), "Font NoSuchFont is not available.");
    struct Case {
        int style;
        const char* name;
    } cases[] = {{1, "Bold"}, {2, "Italic"}, {7, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(iotest::errorOf<lang::Exception>(
                      [&] { lang::Ptr<SystemFont> f = new SystemFont(&context, "DejaVuSans", 20, RED, c.style, 0, BLACK); }),
                  std::string("Style ") + c.name + " is not available for font DejaVuSans.");
    // A constructor that throws never gets its destructor run, so a user registered before the
    // throw would stay counted and keep the pool from emptying.
    EXPECT_EQ(LabelPool::getInstance().getUsers(), users);
}

TEST_F(SystemFontTest, FontsAreFoundByPostScriptAndFullNameAndListedByFamily) {
    const std::vector<std::string>& names = SystemFont::getAvailableFonts();
    for (const char* name : {"DejaVuSans", "DejaVuSans-Bold"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Comparing addresses shows that both calls return the same list, not an equal copy.
    EXPECT_EQ(&SystemFont::getAvailableFonts(), &names);
    // The name with a space is the full name. Construction throws for a name that is not found, so
    // getting past this line is the check.
    const lang::Ptr<SystemFont> full = font("DejaVu Sans");
    const lang::Ptr<SystemFont> f = font();
    EXPECT_GT(f->getMaxAscending(), 0);
    EXPECT_GT(f->getMaxDescending(), 0);
    EXPECT_EQ(f->getHeight(), f->getMaxAscending() + f->getMaxDescending());
    EXPECT_GE(f->getLeading(), 0);
    EXPECT_EQ(f->getTracking(), 0);
    EXPECT_LT(font("DejaVuSans", 10)->getMaxAscending(), font("DejaVuSans", 40)->getMaxAscending());
    EXPECT_TRUE(f->hasCharacter(0x1F600));
    EXPECT_EQ(f->getAvailableCharacters("a\xE2\x82\xAC"), "a\xE2\x82\xAC");
}

TEST_F(SystemFontTest, WidthIsTheWidestLineAndHeightCountsTheLinesOfTheWholeText) {
    const lang::Ptr<SystemFont> f = font();
    double w, h, w4, h4;
    f->platformSize("abcd", w4, h4);
    // platformSize gives the unrounded width, and measureWidth rounds it up to whole pixels.
    EXPECT_EQ(f->measureWidth("ab\nabcd", 0, game::IFont::WHOLE_TEXT), static_cast<int>(std::ceil(w4)));
    EXPECT_LT(f->measureWidth("ab", 0, 2), f->measureWidth("abcd", 0, 4));
    // The platform height is one line's, whatever the text; a text is that many
    // lines high. A line is about the ascender and the descender high.
    f->platformSize("a\nb\nc", w, h);
    EXPECT_DOUBLE_EQ(h, h4);
    EXPECT_NEAR(h, f->getHeight(), f->getLeading() + 2);
    const struct {
        const char* text;
        int lines;
    } heights[] = {{"abcd", 1}, {"a\nb\nc", 3}, {"\n\n", 3}};
    // The product is rounded, not the single line: at a line height of 23.3, three lines give
    // ceil(69.9) = 70. Two line feeds alone still separate three lines.
    for (const auto& c : heights)
        EXPECT_EQ(f->measureHeight(c.text, 0, game::IFont::WHOLE_TEXT), static_cast<int>(std::ceil(c.lines * h4)))
            << c.lines;
    // Empty text measures zero in height too: it counts as no line, not as one empty line.
    EXPECT_EQ(f->measureWidth("", 0, 5), 0);
    EXPECT_EQ(f->measureHeight("", 0, 5), 0);
    // Measuring ranges count characters: the euro sign is one.
    EXPECT_EQ(f->measureWidth("\xE2\x82\xAC" "ab", 1, 2), f->measureWidth("ab", 0, 2));

    f->drawString(&context, "a\nb\nc", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    ASSERT_EQ(context.images.size(), 1u);
    // Unlike measureHeight, the image rounds the line height before multiplying: 23.3 gives 24 * 3
    // = 72 rows, so each line starts on a whole row.
    EXPECT_EQ(context.images[0]->getHeight(), static_cast<int>(std::ceil(h)) * 3);
}

TEST_F(SystemFontTest, LabelsAreRenderedOncePerDistinctKey) {
    LabelPool& pool = LabelPool::getInstance();
    const lang::Ptr<SystemFont> red = font(), sameRed = font(), blue = font("DejaVuSans", 20, BLUE);
    red->drawString(&context, "Hello", 10.f, 20.f, TOP_LEFT, 1.f, 1.f);
    red->drawString(&context, "Hello", 30.f, 40.f, TOP_LEFT, 1.f, 1.f);
    sameRed->drawString(&context, "Hello", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    // Two font objects with equal settings share the label, and the position is not part of the
    // key: three draws, one image.
    EXPECT_EQ(context.images.size(), 1u);
    EXPECT_EQ(context.draws->size(), 3u);
    blue->drawString(&context, "Hello", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    EXPECT_EQ(context.images.size(), 2u);
    // The same range of a longer text is the same label.
    red->drawString(&context, "Say Hello", 4, 5, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    EXPECT_EQ(context.images.size(), 2u);
    EXPECT_EQ(pool.getLabelCount(), 2u);
    // Name and text are separate fields of the key.
    const lang::Ptr<SystemFont> bold = font("DejaVuSans-Bold");
    // Both pairs join to "DejaVuSans-Bold X", so a key made by concatenating name and text would
    // confuse them and draw the wrong face.
    red->drawString(&context, "-Bold X", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    bold->drawString(&context, " X", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    EXPECT_EQ(context.images.size(), 4u);
    EXPECT_NE(red->keyOf("-Bold X").hash(), bold->keyOf(" X").hash());
}

TEST_F(SystemFontTest, AnchorsAndTheOutlinePlaceTheLabel) {
    const lang::Ptr<SystemFont> f = font("DejaVuSans", 20, RED, 2, BLUE);
    double w, h;
    f->platformSize("Hi", w, h);
    const int ascender = f->getMaxAscending(), descender = f->getMaxDescending();
    // The outline of 2 enlarges the image on every side, so its top lies 2 above the text's. With
    // ascender 19 and descender 5, BOTTOM gives 50 - 2 - 24 = 24 and VCENTER 50 - 2 - 12 = 36; the
    // halving is an integer division.
    struct Case {
        int vertical;
        float top;
    } cases[] = {{Anchor::TOP, 50 - 2},
                 {Anchor::VPIVOT, 50 - 2},
                 {Anchor::BASELINE, 50.f - 2 - ascender},
                 {Anchor::BOTTOM, 50.f - 2 - ascender - descender},
                 {Anchor::VCENTER, 50.f - 2 - (ascender + descender) / 2}};
    for (const Case& c : cases) {
        context.draws->clear();
        f->drawString(&context, "Hi", 100.f, 50.f, Anchor(c.vertical, Anchor::LEFT), 1.f, 1.f);
        ASSERT_EQ(context.draws->size(), 1u);
        EXPECT_EQ(context.draws->at(0).x, 98.f) << c.vertical;
        EXPECT_EQ(context.draws->at(0).y, c.top) << c.vertical;
    }
    // Five anchors but one image: the anchor moves a label without making a new one.
    ASSERT_EQ(context.images.size(), 1u);
    EXPECT_EQ(context.images[0]->getWidth(), static_cast<int>(std::ceil(w)) + 4);
    context.draws->clear();
    f->drawString(&context, "Hi", 100.f, 50.f, Anchor(Anchor::TOP, Anchor::RIGHT), 1.f, 1.f);
    // measureWidth leaves the outline out, so the fill ends at x = 100 and the outline reaches 2
    // beyond it.
    EXPECT_EQ(context.draws->at(0).x, 98.f - f->measureWidth("Hi", 0, 2));
    // The rectangle holds edges, not sizes, relative to the drawing position. With ascender 19,
    // width 20 and height 24 it is (-2, -21, 22, 7).
    const gr::Rect r = f->getAnchorOffset("Hi", Anchor(Anchor::BASELINE, Anchor::LEFT), 0, 2);
    EXPECT_EQ(r, gr::Rect(-2, -ascender - 2, f->measureWidth("Hi", 0, 2) + 2, -ascender + f->measureHeight("Hi", 0, 2) + 2));
}

TEST_F(SystemFontTest, TheOutlineLiesUnderTheFill) {
    const lang::Ptr<SystemFont> f = font("DejaVuSans", 64, RED, 3, BLUE);
    f->drawString(&context, "I", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    ASSERT_EQ(context.images.size(), 1u);
    const PixelImage& image = *context.images[0];
    const int row = 3 + f->getMaxAscending() - 20;  // inside the stem, above the baseline
    int first = -1, red = -1;
    // Scans from the left for the first opaque pixel and the first pure red one; bytes 0, 2 and 3
    // are red, blue and alpha. Partly covered edge pixels have a lower alpha and are passed over.
    // Without an outline both searches would stop at the same pixel.
    for (int x = 0; x < image.getWidth(); ++x) {
        const uint8_t* p = image.at(x, row);
        if (first < 0 && p[3] == 255) first = x;
        if (p[0] == 255 && p[2] == 0 && p[3] == 255) {
            red = x;
            break;
        }
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(red, first) << "the fill starts inside the outline";
    const uint8_t* edge = image.at(first, row);
    EXPECT_EQ(edge[2], 255) << "outline colour at the edge";
    EXPECT_EQ(edge[0], 0);
    // Premultiplied: no colour byte exceeds alpha anywhere.
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        ASSERT_LE(std::max({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]}), image.pixels[i + 3]);
}

TEST_F(SystemFontTest, OddRangesDrawWithoutFault) {
    const lang::Ptr<SystemFont> f = font();
    f->drawString(&context, "\xC3\xA4x", 0, 1, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);  // half a character
    // Drawing ranges count bytes, unlike measuring ranges: byte 1 is the second half of the first
    // character and is skipped, byte 2 is the x, and the count of 9 is cut at the end of the text.
    f->drawString(&context, "\xC3\xA4x", 1, 9, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    f->drawString(&context, "ab\n", 2, 1, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);  // a line feed only: nothing to draw
    f->drawString(&context, "ab", 1, 0, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    f->drawString(&context, "ab", -3, -1, 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    EXPECT_EQ(context.draws->size(), 1u) << "only the x after the cut character";
}

TEST_F(SystemFontTest, TheLastFontTakesThePoolWithIt) {
    LabelPool& pool = LabelPool::getInstance();
    {
        const lang::Ptr<SystemFont> f = font();
        f->drawString(&context, "kept", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
        EXPECT_EQ(pool.getLabelCount(), 1u);
        EXPECT_GT(pool.getTotalBytes(), 0u);
    }
    // The pool is emptied by the font's destruction at the end of the block above, with no
    // explicit call.
    EXPECT_EQ(pool.getLabelCount(), 0u);
    EXPECT_EQ(pool.getTotalBytes(), 0u);
    EXPECT_EQ(pool.getUsers(), 0u);
}

TEST_F(SystemFontTest, ALabelLargerThanTheBudgetIsDrawnButNotKept) {
    const lang::Ptr<SystemFont> f = font("DejaVuSans", 400);
    f->drawString(&context, "WWWWWWWW", 0.f, 0.f, TOP_LEFT, 1.f, 1.f);
    ASSERT_EQ(context.images.size(), 1u);
    // The limit is 5 * 1024 * 1024 bytes, at four bytes per pixel. This confirms that the label
    // really exceeds it, whatever the font's exact metrics.
    EXPECT_GT(context.images[0]->getWidth() * context.images[0]->getHeight() * 4, 5242880);
    EXPECT_EQ(context.draws->size(), 1u);
    EXPECT_EQ(LabelPool::getInstance().getLabelCount(), 0u);
}

// The pool on its own, with labels of known sizes: 512 x 512 x 4 bytes is 1 MiB.
TEST(LabelPoolTest, EvictionIsFirstInFirstOutWhateverWasDrawnSince) {
    RecordingContext context;
    LabelPool& pool = LabelPool::getInstance();
    // Stands in for a font as the pool's user; the matching release() at the end empties the pool
    // for later tests.
    pool.acquire();
    auto key = [](int i) { return LabelPool::Key{"F", 10, -1, 0, 0, "text " + std::to_string(i), 0}; };
    auto label = [&](int w, int h) {
        lang::Ptr<gr::Image> image = context.createImage(w, h, 0, img::SurfaceFormat::A8B8G8R8, 0);
        return lang::Ptr<LabelPool::Label>(new LabelPool::Label(image.ptr(), 0));
    };
    // Five labels of 1 MiB fill the budget exactly, and none is evicted: only going over it
    // evicts.
    for (int i = 0; i < 5; ++i) pool.add(key(i), label(512, 512).ptr());
    EXPECT_EQ(pool.getTotalBytes(), LabelPool::BUDGET);
    ASSERT_NE(pool.find(key(0)), nullptr);
    pool.find(key(0))->draw(&context, 0, 0, 1.f, 1.f);
    // Adds 512 * 1 * 4 = 2048 bytes, so dropping one old label is enough.
    pool.add(key(5), label(512, 1).ptr());
    EXPECT_EQ(pool.find(key(0)), nullptr) << "the oldest goes although it was just drawn";
    EXPECT_NE(pool.find(key(1)), nullptr);
    pool.add(key(6), label(1024, 1024).ptr());  // 4 MiB: all four older 1 MiB labels go
    // Even with only this 1 MiB label left, the total would be 4194304 + 1048576 + 2048 = 5244928,
    // which is 2048 over the budget, so it goes as well.
    EXPECT_EQ(pool.find(key(4)), nullptr);
    EXPECT_NE(pool.find(key(5)), nullptr);
    EXPECT_EQ(pool.getTotalBytes(), 2048u + 4194304u);
    pool.add(key(7), label(2048, 1024).ptr());  // 8 MiB: never kept, nothing evicted for it
    EXPECT_EQ(pool.find(key(7)), nullptr);
    EXPECT_NE(pool.find(key(6)), nullptr);
    pool.release();
    EXPECT_EQ(pool.getLabelCount(), 0u);
}

TEST(LabelPoolTest, LabelsDrawTheirTexelsWithoutThePadding) {
    RecordingContext context;
    lang::Ptr<gr::Image> image = context.createImage(20, 10, 0, img::SurfaceFormat::A8B8G8R8, 0);
    LabelPool::Label label(image.ptr(), 2);
    // A padding of 2 comes off both sides: 20 - 4 = 16 and 10 - 4 = 6.
    EXPECT_EQ(label.getWidth(), 16);
    EXPECT_EQ(label.getHeight(), 6);
    label.draw(&context, 5, 6, 2.f, 0.5f);
    const DrawCall& c = context.draws->at(0);
    EXPECT_EQ(c.kind, DrawCall::RECT_REGION);
    // The size is the inner one scaled, 16 * 2 = 32 by 6 * 0.5 = 3. The position is not shifted by
    // the padding; only the source region starts at 2, 2.
    EXPECT_EQ((std::vector<float>{c.x, c.y, c.width, c.height}), (std::vector<float>{5, 6, 32, 3}));
    EXPECT_EQ((std::vector<int>{c.src[0], c.src[1], c.src[2], c.src[3]}), (std::vector<int>{2, 2, 16, 6}));
}

}  // namespace

// The registry's drawing by name, clip rectangle, fonts and localised texts.
#include <cstring>
#include <string>
#include <vector>

#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <game/SystemFont.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>

#include "FixtureWriter.h"
#include "GameTestSupport.h"
#include "TextFixtures.h"

using namespace gametest;
using game::Anchor;
using game::Resources;

namespace {

// Code point 72 is H and 105 is i. Every metric asserted later comes from these two records: the
// ascent is the baseline 12, the descent is 16 - 12 = 4 from the i (the H gives 14 - 12 = 2), and
// the height is 12 + 4 = 16.
const char* FONT = R"({"meta": {"type": "font"}, "image": "glyphs.png", "leading": 0, "tracking": 1, "chars": [
    {"codePoint": 72, "x": 0, "y": 0, "width": 10, "height": 14, "baseline": 12},
    {"codePoint": 105, "x": 10, "y": 0, "width": 4, "height": 16, "baseline": 12}]})";

// GoogleTest builds a new fixture for every test, so the bundle, context and registry start fresh
// each time. SetUp writes files but loads none of them, which leaves each test to choose what
// enters the registry and in which order.
class ResourcesFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The image files hold the three letters png and no picture, so the tests rely on the
        // recording context accepting them.
        bundle.write("res/p.png", "png");
        bundle.write("res/fonts/glyphs.png", "png");
        bundle.write("res/fonts/title.font.json", FONT);
        // One file carries both a sprite chunk and a composite chunk, so a test names s.dat twice:
        // once to load the sheet and once to load the composites.
        bundle.write("res/s.dat", chunkFile("VX4T", {sprtChunk("p.png", {{"star", 0, 0, 8, 6, 4, 3}}),
                                                     compChunk({{"hero", {{"star", 10, 0}}, {}}})}));
        // The text groups follow the order of the language list: "Hi" belongs to en_EN and "H" to
        // de_DE. The two lengths differ so that the number of glyphs drawn tells which language
        // was used.
        bundle.write("res/texts.dat",
                     chunkedTexts({ldat({"en_EN", "de_DE"}), lids({"hi"}), txgp({"Hi"}), txgp({"H"})}));
        res->setPath("res");
    }
    std::string error(const std::function<void()>& f) { return iotest::errorOf<lang::Exception>(f); }

    Bundle bundle;
    // Members are initialised in declaration order, so the context has to stay above the registry,
    // whose initialiser takes its pointer.
    lang::Ptr<RecordingContext> context = new RecordingContext;
    lang::Ptr<Resources> res = new Resources(context.ptr());
};

TEST_F(ResourcesFontsTest, SpritesAndCompositesDrawAndMeasureByName) {
    // The sheet goes first because loading a composite looks up its parts among the registered
    // sheets, and hero needs star.
    res->createSpriteSheet("s.dat", 0);
    res->createCompoSpriteSet("s.dat", 0);
    const Anchor topLeft(Anchor::TOP, Anchor::LEFT);
    // Without a size the sprite is drawn at its own width of 8. The next call stretches the same
    // sprite to 64 x 32.
    res->drawSprite("star", topLeft, 10.f, 20.f);
    res->drawSprite("star", topLeft, 10.f, 20.f, 64.f, 32.f);
    ASSERT_EQ(context->draws->size(), 2u);
    EXPECT_EQ((std::vector<float>{context->draws->at(0).x, context->draws->at(0).width}),
              (std::vector<float>{10.f, 8.f}));
    EXPECT_EQ((std::vector<float>{context->draws->at(1).width, context->draws->at(1).height}),
              (std::vector<float>{64.f, 32.f}));
    context->draws->clear();
    // Hero has a single part, so each of the two calls records one draw. The 500 x 500 passed to
    // the second has to leave the corners unchanged.
    res->drawSprite("hero", topLeft, 10.f, 20.f);
    res->drawSprite("hero", topLeft, 10.f, 20.f, 500.f, 500.f);
    ASSERT_EQ(context->draws->size(), 2u);
    EXPECT_EQ(0, std::memcmp(context->draws->at(0).corners, context->draws->at(1).corners, sizeof(float) * 12))
        << "a composite keeps its natural size";
    context->draws->clear();
    // An unknown name is no error in either overload: nothing is thrown and nothing is recorded.
    res->drawSprite("nothing", topLeft, 0.f, 0.f);
    res->drawSprite("nothing", topLeft, 0.f, 0.f, 1.f, 1.f);
    EXPECT_TRUE(context->draws->empty());

    EXPECT_EQ((std::vector<int>{res->getSpriteWidth("star"), res->getSpriteHeight("star"), res->getSpritePivotX("star"),
                                res->getSpritePivotY("star")}),
              (std::vector<int>{8, 6, 4, 3}));
    game::CompoSprite* hero = res->getCompoSprite("hero");
    EXPECT_EQ(res->getSpriteWidth("hero"), hero->getWidth());
    EXPECT_EQ(res->getSpritePivotY("hero"), hero->getPivotY());
    // The measuring calls answer 0 for an unknown name, so a caller can't tell a missing sprite
    // from one whose value really is 0.
    EXPECT_EQ(res->getSpriteWidth("nothing"), 0);
    EXPECT_EQ(res->getSpritePivotX("nothing"), 0);
}

TEST_F(ResourcesFontsTest, NamesDrawnFromTheSamePlaceFollowItsBytesAndTheIndex) {
    bundle.write("res/m.dat", chunkFile("VX4T", {sprtChunk("p.png", {{"moon", 0, 0, 5, 4, 0, 0}})}));
    res->createSpriteSheet("s.dat", 0);
    res->createSpriteSheet("m.dat", 0);
    const Anchor topLeft(Anchor::TOP, Anchor::LEFT);
    // One buffer holding one name after another, as a script's strings may come
    // and go at one address.
    char text[8] = "star";
    // Clearing first makes an empty list mean that this call drew nothing, reported as -1, a width
    // no fixture sprite has. The name goes in as pointer and length, so the bytes behind the given
    // length don't count.
    const auto widthDrawn = [&](size_t length) {
        context->draws->clear();
        res->drawSprite(text, length, topLeft, 0.f, 0.f);
        return context->draws->empty() ? -1.f : context->draws->back().width;
    };
    EXPECT_EQ(widthDrawn(4), 8.f);
    EXPECT_EQ(widthDrawn(4), 8.f);
    // Address and length stay the same and just the bytes change. A lookup that remembered names
    // by address and length alone would still answer star's width of 8.
    std::memcpy(text, "moon", 4);
    EXPECT_EQ(widthDrawn(4), 5.f);
    EXPECT_EQ(widthDrawn(2), -1.f) << "a prefix is another name";
    // The index changing under a resolved name: released, then loaded with another size.
    res->releaseSpriteSheet("m.dat", false);
    // The buffer still reads "moon" and was resolved a moment ago, so the answer must follow the
    // release and not the remembered sprite.
    EXPECT_EQ(widthDrawn(4), -1.f);
    bundle.write("res/m.dat", chunkFile("VX4T", {sprtChunk("p.png", {{"moon", 0, 0, 7, 4, 0, 0}})}));
    res->createSpriteSheet("m.dat", Resources::RELOAD);
    EXPECT_EQ(widthDrawn(4), 7.f);
    bundle.write("res/m.dat", chunkFile("VX4T", {sprtChunk("p.png", {{"moon", 0, 0, 9, 4, 0, 0}})}));
    // The sheet is held at this point, so RELOAD is what makes the registry read the rewritten
    // file. With 0 it would return the held sheet and the width would stay 7.
    res->createSpriteSheet("m.dat", Resources::RELOAD);
    EXPECT_EQ(widthDrawn(4), 9.f);
    // The std::string form agrees.
    res->drawSprite(std::string("moon"), topLeft, 0.f, 0.f, 3.f, 3.f);
    EXPECT_EQ(context->draws->back().width, 3.f);
}

TEST_F(ResourcesFontsTest, ManyNamesInTheirOwnBuffersEachResolveToTheirOwnSprite) {
    // More names than the resolved-name cache holds slots in a set, each drawn
    // from its own buffer: every draw gets its own sprite, hit or miss, in
    // either order, and none outlives the index it was resolved from.
    // More names than the cache's 64 sets of 4 slots: some misses must replace.
    constexpr int COUNT = 300;
    // Both vectors are filled before the first draw. A growing vector may move its strings, and
    // short names would then change address between draws.
    std::vector<SpriteRecord> sprites;
    std::vector<std::string> names;
    for (int i = 0; i < COUNT; ++i) {
        names.push_back("n" + std::to_string(i));
        // Sprite i is i + 1 wide, so the drawn width identifies the sprite: n0 gives 1 and n299
        // gives 300.
        sprites.push_back({names.back(), 0, 0, i + 1, 2, 0, 0});
    }
    bundle.write("res/many.dat", chunkFile("VX4T", {sprtChunk("p.png", sprites)}));
    res->createSpriteSheet("many.dat", 0);
    const Anchor topLeft(Anchor::TOP, Anchor::LEFT);
    const auto widthDrawn = [&](const std::string& name) {
        context->draws->clear();
        res->drawSprite(name.data(), name.size(), topLeft, 0.f, 0.f);
        return context->draws->empty() ? -1.f : context->draws->back().width;
    };
    // The middle round walks backwards, starting with the names drawn last. With 300 names for 64
    // * 4 = 256 slots, at least 44 can't be held at any moment, so the later rounds meet replaced
    // entries too.
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < COUNT; ++k) {
            const int i = round == 1 ? COUNT - 1 - k : k;
            ASSERT_EQ(widthDrawn(names[i]), static_cast<float>(i + 1)) << names[i] << " in round " << round;
        }
    }
    const std::string copy = names[7];
    EXPECT_EQ(widthDrawn(copy), 8.f) << "the same text at another address";
    res->releaseSpriteSheet("many.dat", false);
    // The name buffers are still alive and unchanged, so address, length and bytes all match what
    // was resolved before. Only the changed index can turn these draws into misses.
    for (int i = 0; i < COUNT; ++i) ASSERT_EQ(widthDrawn(names[i]), -1.f) << names[i] << " after the release";
}

TEST_F(ResourcesFontsTest, TheClipRectangleIsStoredAndWrittenToTheDrawState) {
    EXPECT_EQ(res->getClipRect(), gr::Rect(-10000, -10000, 10000, 10000));
    // The negative last value comes back unchanged, so the rectangle is neither clamped nor
    // normalised on its way to the draw state.
    res->setClipRect(gr::Rect(1, 2, 30, -40));
    EXPECT_EQ(res->getClipRect(), gr::Rect(1, 2, 30, -40));
    EXPECT_EQ(context->getDrawState().scissorRect, gr::Rect(1, 2, 30, -40));
    // Writing to the draw state directly leaves the registry with its own copy, so the two can
    // differ until the next setClipRect.
    context->getDrawState().scissorRect = gr::Rect(0, 0, 5, 5);
    EXPECT_EQ(res->getClipRect(), gr::Rect(1, 2, 30, -40)) << "not read back";
}

TEST_F(ResourcesFontsTest, FontQueriesNeedACurrentFont) {
    // Each call runs before any useFont. The messages are compared whole, including the
    // exclamation mark that just the height message has.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"No font is set while trying to get string width", [&] { res->getStringWidth("a", 0, 1); }},
        {"No font is set while trying to get font max ascending", [&] { res->getFontMaxAscending(); }},
        {"No font is set while trying to get font max descending", [&] { res->getFontMaxDescending(); }},
        {"No font is set while trying to get font leading", [&] { res->getFontLeading(); }},
        {"No font is set while trying to get font tracking", [&] { res->getFontTracking(); }},
        {"No font is set while trying to get font height!", [&] { res->getFontHeight(); }},
        {"No font is set while trying to draw string", [&] { res->drawString("texts", "hi", Anchor(), 0.f, 0.f); }},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.second), c.first);
    res->useFont("title.font");
    EXPECT_EQ(res->getFont(), nullptr) << "an unknown key chooses nothing";
}

TEST_F(ResourcesFontsTest, BitmapFontsAreKeyedByTheFileNameLessOneExtension) {
    // The folder and the last extension are dropped, leaving "title.font". Sheet keys lose two
    // extensions, so the same file name would give another key there.
    game::IFont* font = res->createBitmapFont("fonts/title.font.json", 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(res->getFont("title.font"), font);
    EXPECT_EQ(res->createBitmapFont("fonts/title.font.json", 0), font);
    // RELOAD puts a new font object under the same key, so the pointer has to be fetched again
    // before it is compared further down.
    EXPECT_NE(res->createBitmapFont("fonts/title.font.json", Resources::RELOAD), font);
    font = res->getFont("title.font");
    res->useFont("title.font");
    // An unknown key leaves the current selection in place instead of clearing it.
    res->useFont("unknown");
    EXPECT_EQ(res->getFont(), font);
    EXPECT_EQ(res->getFontName(), "title.font");
    EXPECT_EQ(res->getFontMaxAscending(), 12);
    EXPECT_EQ(res->getFontMaxDescending(), 4);
    EXPECT_EQ(res->getFontHeight(), 16);
    EXPECT_EQ(res->getFontTracking(), 1);
    // Tracking is added between glyphs and not after the last one: 10 + 1 + 4 = 15.
    EXPECT_EQ(res->getStringWidth("Hi", 0, 2), 15);
    // Released while current: the selection keeps it alive and drawable.
    res->releaseFont("fonts/title.font.json");
    EXPECT_EQ(res->getFont("title.font"), nullptr);
    EXPECT_EQ(res->getFont(), font);
    res->drawString("none", "Hi", Anchor(Anchor::TOP, Anchor::LEFT), 0.f, 0.f);
    EXPECT_EQ(context->draws->size(), 2u);
}

TEST_F(ResourcesFontsTest, SystemFontsAreKeyedByTheNameAsGiven) {
    game::IFont* font = res->createSystemFont("ui.big", "DejaVuSans", 24, gr::Color(0xFFFF0000u), 0, 0);
    EXPECT_EQ(res->getFont("ui.big"), font);
    // The key is already held and RELOAD isn't given, so the other face, size and colour are
    // ignored and the first font is returned.
    EXPECT_EQ(res->createSystemFont("ui.big", "DejaVuSans-Bold", 12, gr::Color(0xFF00FF00u), 0, 0), font);
    EXPECT_EQ(error([&] { res->createSystemFont("x", "NoSuchFont", 12, gr::Color(), 0, Resources::RELOAD); }),
              "Font NoSuchFont is not available.");
    EXPECT_EQ(res->getFont("x"), nullptr);
    res->releaseFont("ui.big");  // the base name is "ui": not found this way
    EXPECT_EQ(res->getFont("ui.big"), font);
    // This name has no extension to lose, so releaseFont finds the key here where it missed
    // "ui.big".
    res->createSystemFontWithStroke("plain", "DejaVuSans", 24, gr::Color(0xFFFFFFFFu), 0, 2, gr::Color(0xFF000000u), 0);
    res->releaseFont("plain");
    EXPECT_EQ(res->getFont("plain"), nullptr);
}

TEST_F(ResourcesFontsTest, TextsComeFromTheCurrentLanguageOfTheSet) {
    res->createBitmapFont("fonts/title.font.json", 0);
    res->useFont("title.font");
    game::TextGroupSet* set = res->createTextGroupSet("texts.dat", 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(res->getTextGroupSet("texts"), set);
    EXPECT_EQ(res->getLocale(), "en_EN");
    // Creating the set reads which languages exist but loads no texts. Until loadLocale has run
    // for the current language, getString throws instead of returning the key.
    EXPECT_EQ(error([&] { res->getString("texts", "hi"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");
    // Two separate steps: loadLocale loads the group into one set, useLocale switches the language
    // the registry asks for.
    res->loadLocale("texts", "de_DE");
    res->useLocale("de_DE");
    EXPECT_EQ(res->getString("texts", "hi"), "H");
    // A missing id and an unknown set both give the key back, unlike a language that isn't loaded,
    // which throws.
    EXPECT_EQ(res->getString("texts", "missing"), "missing");
    EXPECT_EQ(res->getString("unknown", "raw key"), "raw key");
    res->drawString("texts", "hi", Anchor(Anchor::TOP, Anchor::LEFT), 0.f, 0.f);
    EXPECT_EQ(context->draws->size(), 1u) << "the text H, not the key hi";
    context->draws->clear();
    res->drawString("unknown", "HiH", Anchor(Anchor::TOP, Anchor::LEFT), 0.f, 0.f);
    EXPECT_EQ(context->draws->size(), 3u) << "an unknown set draws the key";

    EXPECT_EQ(error([&] { res->loadLocale("texts", "fr_FR"); }),
              "Trying to load TextGroup for language not present in data file. Language: \"fr_FR\"");
    // The failed fr_FR load has already dropped de_DE, so after such an error the set has no texts
    // until another locale is loaded.
    EXPECT_THROW(set->getTextGroup("de_DE"), lang::Exception) << "every group was released first";
    // An unknown set name is ignored, even with a language that would make a known set throw.
    res->loadLocale("unknown", "fr_FR");
    // Release derives the key from the file name, so the folder doesn't matter: "sub/texts.dat"
    // becomes "texts".
    res->releaseTextGroupSet("sub/texts.dat");
    EXPECT_EQ(res->getTextGroupSet("texts"), nullptr);
}

TEST_F(ResourcesFontsTest, ASetWhoseLanguagesCannotBeReadStaysRegistered) {
    // The declared data size of 99 is larger than the file, which makes reading the languages
    // fail.
    bundle.write("res/bad.dat", chunkFile("VX4T", {}, 99));
    EXPECT_THROW(res->createTextGroupSet("bad.dat", 0), io::IOException);
    // Unlike a sheet whose load fails, the set can be found after the exception, so a caller who
    // catches it must expect a set without languages.
    ASSERT_NE(res->getTextGroupSet("bad"), nullptr);
    EXPECT_TRUE(res->getTextGroupSet("bad")->getLanguages().empty());
}

TEST_F(ResourcesFontsTest, TheQueueLoadsFontsTextsAndClips) {
    // Queueing records the request; the files are read by loadAllQueued, and the results get the
    // same keys as direct creation would give.
    res->queueBitmapFont("fonts/title.font.json");
    res->queueTextGroupSet("texts.dat");
    res->loadAllQueued();
    EXPECT_NE(res->getFont("title.font"), nullptr);
    EXPECT_NE(res->getTextGroupSet("texts"), nullptr);
}

}  // namespace

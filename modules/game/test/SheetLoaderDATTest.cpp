// The chunk-file loader: the chunk walk through the sheet reader, sheets with their
// images next to the data file, and composite sets in both layouts. Fixtures come
// from the fixture writer.
#include <cmath>

#include <game/ChunkReader.h>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderDAT.h>
#include <io/IOException.h>

#include "FixtureWriter.h"
#include "GameTestSupport.h"

using namespace gametest;
using game::SheetLoaderDAT;

namespace {

// Tests either feed bytes through memory streams with sheetOf and setOf, or write real files into
// a Bundle and use the loader's path forms. Sheets put into sheets_ by addSheet are what setOf
// resolves composite parts against, so addSheet has to run first.
class SheetLoaderDATTest : public ::testing::Test {
protected:
    // The sheet the reader makes of bytes (named "mem"), its image from an empty stream.
    lang::Ptr<game::SpriteSheet> sheetOf(const std::string& bytes) {
        // The image stream is empty because the recording context supplies a texture of a set size
        // whatever the bytes are.
        lang::Ptr<io::InputStream> image = streamOf("", "img");
        return loader_->loadSpriteSheet(context_.ptr(), streamOf(bytes).ptr(), image.ptr());
    }
    // Joins the names in the order of the sheet's container, so with one-letter names a string
    // such as "ab" states the whole content of a sheet.
    static std::string names(const game::SpriteSheet& sheet) {
        std::string out;
        for (const auto& s : sheet.getSprites()) out += s.first;
        return out;
    }
    lang::Ptr<game::CompoSpriteSet> setOf(const std::string& bytes) {
        return loader_->loadCompositeSet(streamOf(bytes).ptr(), sheets_);
    }
    void addSheet(const std::string& key, const std::vector<std::string>& sprites) {
        // The 64 x 64 sheet is made directly and not by the loader, so composite tests don't
        // depend on sprite chunks being read correctly.
        lang::Ptr<game::SpriteSheet> sheet = sheetOfSize(*context_, 64, 64);
        for (const std::string& s : sprites) sheet->addSprite(s, 0, 0, 4, 4, 2, 2, 0);
        sheets_[key] = sheet;
    }

    lang::Ptr<RecordingContext> context_ = new RecordingContext;
    lang::Ptr<SheetLoaderDAT> loader_ = new SheetLoaderDAT;
    game::SheetLoader::SheetMap sheets_;
};

// The two chunks differ in image, name and position, so a test can tell which of them supplied a
// value: b starts at x = 5, a at x = 1.
const std::string SPRITE_A = sprtChunk("a.png", {{"a", 1, 2, 3, 4, 1, 1}});
const std::string SPRITE_B = sprtChunk("b.png", {{"b", 5, 6, 7, 8, 2, 2}});

}  // namespace

TEST_F(SheetLoaderDATTest, ChunkWalkReadsKnownChunksAndSkipsTheRest) {
    const std::string unknown = chunk("XTRA", "12345");
    // The header's data size is an upper check and not the end of the walk: a declared 3 still
    // yields both sprites. A chunk that is unknown, too short or of another version is stepped
    // over by its own size, so the sprites after it are found. A foreign magic gives an empty
    // sheet here, while the composite reader throws for one it doesn't know.
    struct Case {
        const char* what;
        std::string file;
        const char* sprites;
    } cases[] = {
        {"header only", chunkFile("VX4T", {}), ""},
        {"data size smaller than the file", chunkFile("VX4T", {SPRITE_A, SPRITE_B}, 3), "ab"},
        {"unknown chunk between", chunkFile("VX4T", {SPRITE_A, unknown, SPRITE_B}), "ab"},
        {"unsupported version skipped whole",
         chunkFile("VX4T", {sprtChunk("x.png", {{"x", 0, 0, 1, 1, 0, 0}}, 2), SPRITE_B}), "b"},
        {"zero-size unknown chunk", chunkFile("VX4T", {chunk("NONE", ""), SPRITE_A}), "a"},
        {"known chunk too short for a version", chunkFile("VX4T", {chunk("SPRT", "x"), SPRITE_A}), "a"},
        {"empty known chunk", chunkFile("VX4T", {chunk("SPRT", ""), SPRITE_B}), "b"},
        {"other chunk kinds", chunkFile("VX4T", {compChunk({{"c", {}, {}}}), SPRITE_A}), "a"},
        {"magic in another byte order", chunkFile("T4XV", {SPRITE_A}), ""},
        {"composite file magic", chunkFile("WXEL", {SPRITE_A}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(names(*sheetOf(c.file)), c.sprites) << c.what;
}

TEST_F(SheetLoaderDATTest, MalformedFilesThrowTheirMessages) {
    // A data size of 0 passes the size check whatever follows.
    const std::string truncated = chunkFile("VX4T", {SPRITE_A}, 0);
    // One byte too many is already refused. The largest 32-bit size must be refused as well, which
    // would fail if a header length were added to it in 32 bits, since the sum would wrap to a
    // small number. The string lengths are tested from both sides: -3 is bad data, 30000 with two
    // bytes left is an early end.
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    } cases[] = {
        {"data size beyond the file", chunkFile("VX4T", {SPRITE_A}, SPRITE_A.size() + 1),
         "Malformed VX4T file: mem"},
        {"data size near 2^32", chunkFile("VX4T", {}, 0xFFFFFFFFu), "Malformed VX4T file: mem"},
        {"ends inside a record", truncated.substr(0, truncated.size() - 3), "Unexpected end of file in mem."},
        {"ends inside a chunk header", truncated + "SPR", "Unexpected end of file in mem."},
        {"ends inside the file header", "VX4", "Unexpected end of file in mem."},
        {"negative string length", chunkFile("VX4T", {chunk("SPRT", Bytes().i16(1).i16(-3))}),
         "Invalid UTF-8 data in mem."},
        {"string longer than the file", chunkFile("VX4T", {chunk("SPRT", Bytes().i16(1).i16(30000).raw("ab"))}),
         "Unexpected end of file in mem."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iotest::errorOf([&] { sheetOf(c.file); }), c.message) << c.what;
}

TEST_F(SheetLoaderDATTest, SpriteRecordsBecomeSpritesWithIntegerPivots) {
    // Four records give three sprites: the second dup replaces the first, and the record with an
    // empty name and no size is kept. Star's right edge is 8 + 32 = 40, which is the 40 / 256
    // expected of its texture coordinate.
    lang::Ptr<game::SpriteSheet> sheet =
        sheetOf(chunkFile("VX4T", {sprtChunk("ignored.png", {{"star", 8, 16, 32, 24, 3, -2}, {"dup", 0, 0, 1, 1, 0, 0},
                                                              {"dup", 1, 1, 2, 2, 1, 1}, {"", 0, 0, 0, 0, 0, 0}})}));
    ASSERT_EQ(sheet->getSprites().size(), 3u);
    const game::Sprite* star = sheet->getSprite("star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getX(), 8);
    EXPECT_EQ(star->getY(), 16);
    EXPECT_EQ(star->getWidth(), 32);
    EXPECT_EQ(star->getHeight(), 24);
    EXPECT_EQ(star->getPivotX(), 3);
    // The positive pivot hides the rounding, as 3 + 0.5 truncates back to 3. The negative one
    // shows it: -1.5 becomes -1, one more than the file says.
    EXPECT_EQ(star->getPivotY(), -1);  // -2 + 0.5 truncated toward zero
    // The default test image is 256 x 128.
    EXPECT_FLOAT_EQ(star->getTexCoords()[6], 40 / 256.f);
    EXPECT_EQ(sheet->getSprite("dup")->getWidth(), 2);
    // The stream form names the image after its stream; chunk image names are unused.
    ASSERT_EQ(context_->imagesCreated.size(), 1u);
    EXPECT_EQ(context_->imagesCreated[0].first, "img");
    // The stream form leaves the sheet's image name empty, although the image itself was created
    // under the stream's name.
    EXPECT_EQ(sheet->getImageName(), "");
}

TEST_F(SheetLoaderDATTest, SheetFilesTakeTheirImagesFromTheirFolder) {
    Bundle bundle;
    bundle.write("data/images/ui.dat", chunkFile("VX4T", {sprtChunk("ui.png", {{"a", 0, 0, 4, 4, 0, 0}})}));
    bundle.write("data/images/ui.png", "12345");
    // The path form finds the image by itself: the name in the chunk is joined to the folder of
    // the data file.
    lang::Ptr<game::SpriteSheet> sheet = loader_->loadSpriteSheet(context_.ptr(), "data/images/ui.dat");
    EXPECT_EQ(sheet->getImageName(), "data/images/ui.png");
    ASSERT_EQ(context_->imagesCreated.size(), 1u);
    // The second value is the number of bytes handed to the context, and "12345" has five, so the
    // right file was opened.
    EXPECT_EQ(context_->imagesCreated[0].second, 5u);
    ASSERT_NE(sheet->getSprite("a"), nullptr);

    // Two chunks: both sprite lists in one sheet, the second chunk's image replaces the first.
    bundle.write("two.dat", chunkFile("VX4T", {SPRITE_A, SPRITE_B}));
    bundle.write("a.png", "1");
    bundle.write("b.png", "22");
    // A size of its own for b.png makes the texture's width tell which image the sheet ended up
    // with.
    context_->imageSizes["b.png"] = {64, 32};
    context_->imagesCreated.clear();
    std::vector<lang::Ptr<game::SpriteSheet>> sheets = loader_->loadSpriteSheets(context_.ptr(), "two.dat");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(names(*sheets[0]), "ab");
    EXPECT_EQ(sheets[0]->getImageName(), "b.png");
    // Both images are created, one for each chunk, and the first is then replaced. A data file
    // therefore needs every image it names, not just the last.
    ASSERT_EQ(context_->imagesCreated.size(), 2u);
    EXPECT_EQ(sheets[0]->getTexture()->getWidth(), 64);

    // Into an existing sheet: its image and name stay, new coordinates use its texture.
    lang::Ptr<game::SpriteSheet> existing = sheetOfSize(*context_, 16, 8);
    existing->setImageName("keep.png");
    gr::Image* image = existing->getTexture();
    context_->imagesCreated.clear();
    // No context is passed, so this form has nothing to create an image with. The sheet must
    // already have its texture, because the coordinates are computed from it.
    loader_->loadSprites("two.dat", existing.ptr());
    EXPECT_EQ(names(*existing), "ab");
    EXPECT_EQ(existing->getTexture(), image);
    EXPECT_EQ(existing->getImageName(), "keep.png");
    EXPECT_TRUE(context_->imagesCreated.empty());
    // b starts at x = 5 and the existing texture is 16 wide. With b.png's width the result would
    // be 5 / 64.
    EXPECT_FLOAT_EQ(existing->getSprite("b")->getTexCoords()[0], 5 / 16.f);

    EXPECT_EQ(iotest::errorOf([&] { loader_->loadSpriteSheet(context_.ptr(), "absent.dat"); }).find("absent.dat") !=
                  std::string::npos,
              true);
    // The file exists and can be read, so null is this loader's answer for a chunk file and not a
    // sign of failure.
    EXPECT_EQ(loader_->loadCompoSpriteIndex("two.dat"), nullptr);
}

TEST_F(SheetLoaderDATTest, CompositePartsComeFromTheFirstSheetByKey) {
    // Sheet b is added before a, yet head must come from a: the map's key order decides, not the
    // order of insertion. Arm is in b alone, so the search has to go on past a sheet that lacks
    // the part.
    addSheet("b", {"head", "arm"});
    addSheet("a", {"head"});
    lang::Ptr<game::CompoSpriteSet> set =
        setOf(chunkFile("VX4T", {compChunk({{"hero", {{"head", 3, -4}, {"arm", 1, 2}}, {}}})}));
    game::CompoSprite* hero = set->getCompoSprite("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->getEntryCount(), 2u);
    EXPECT_EQ(hero->getEntry(0)->sprite.ptr(), sheets_["a"]->getSprite("head"));
    EXPECT_EQ(hero->getEntry(1)->sprite.ptr(), sheets_["b"]->getSprite("arm"));
    EXPECT_EQ(hero->getEntry(0)->x, 3.f);
    EXPECT_EQ(hero->getEntry(0)->y, -4.f);
    EXPECT_EQ(hero->getEntry(0)->name, "head");
    // VX4T parts are written with a name and a position, so the scale takes its neutral value of
    // 1.
    EXPECT_EQ(hero->getEntry(0)->scaleX, 1.f);

    // One unresolved part fails the whole set, and the message names both the part and the stream.
    EXPECT_EQ(iotest::errorOf<lang::Exception>(
                  [&] { setOf(chunkFile("VX4T", {compChunk({{"hero", {{"tail", 0, 0}}, {}}})})); }),
              "Sprite \"tail\" not loaded while loading mem");
}

TEST_F(SheetLoaderDATTest, CompositeVersionsAndLayouts) {
    addSheet("s", {"wing", "body"});
    // No registered sheet has "extra" or "more". Resolving that second list as parts would throw,
    // so loading at all proves that it is passed over.
    const CompoRecord bird{"bird", {{"body", 0, 0}, {"wing", 4, 1}}, {{"extra", 9, 9}, {"more", 1, 1}}};
    lang::Ptr<game::CompoSpriteSet> v1 = setOf(chunkFile("VX4T", {compChunk({bird}, 1)}));
    lang::Ptr<game::CompoSpriteSet> v2 = setOf(chunkFile("VX4T", {compChunk({bird}, 2)}));
    game::CompoSprite* a = v1->getCompoSprite("bird");
    game::CompoSprite* b = v2->getCompoSprite("bird");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both versions must give the same parts in the same order. The count is asserted first
    // because the loop reads the two composites by one index.
    ASSERT_EQ(b->getEntryCount(), a->getEntryCount());
    for (size_t i = 0; i < a->getEntryCount(); ++i) {
        EXPECT_EQ(b->getEntry(i)->name, a->getEntry(i)->name);
        EXPECT_EQ(b->getEntry(i)->x, a->getEntry(i)->x);
    }
    EXPECT_EQ(b->getWidth(), a->getWidth());

    // Version 3 is skipped whole and the next chunk read; a WXEL version 0 likewise.
    lang::Ptr<game::CompoSpriteSet> v3 =
        setOf(chunkFile("VX4T", {compChunk({{"old", {{"body", 0, 0}}, {}}}, 3), SPRITE_A, compChunk({bird})}));
    // "old" uses a part that does exist, so its absence comes from the skipped version and not
    // from a failed lookup.
    EXPECT_EQ(v3->getCompoSprites().size(), 1u);
    EXPECT_NE(v3->getCompoSprite("bird"), nullptr);
    lang::Ptr<game::CompoSpriteSet> w0 =
        setOf(chunkFile("WXEL", {wxelCompChunk({{"old", {}}}, 0), wxelCompChunk({{"new", {}}}, 4)}));
    EXPECT_EQ(w0->getCompoSprites().size(), 1u);
    // The WXEL chunk written with version 4 is read, so the versions accepted differ between the
    // two layouts: VX4T already skips 3.
    EXPECT_NE(w0->getCompoSprite("new"), nullptr);
    // No composite chunks: an empty set.
    EXPECT_TRUE(setOf(chunkFile("VX4T", {SPRITE_A}))->getCompoSprites().empty());
}

TEST_F(SheetLoaderDATTest, WxelPartsCarryScaleFlipAngleAndInstanceNames) {
    addSheet("s", {"wing"});
    // The values of a part are the sprite, the instance name, x and y, the two scales, the angle
    // in degrees and the two flips. Each part varies different ones, so swapped fields would show
    // up in the checks.
    lang::Ptr<game::CompoSpriteSet> set = setOf(chunkFile(
        "WXEL", {wxelCompChunk({{"bird",
                                 {{"wing", "2", 5, -6, 1.f, 1.f, 90.f, true, false},
                                  {"wing", "", 0, 0, 2.f, 0.5f, 0.f, false, true},
                                  {"wing", "", 7, 7, 1.f, 1.f, -45.f, false, false}}}})}));
    game::CompoSprite* bird = set->getCompoSprite("bird");
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->getEntryCount(), 3u);
    const game::CompoSprite::Entry* first = bird->getEntry(0);
    // A non-empty instance name is appended after a # sign, which keeps several parts made from
    // one sprite apart. Without it the entry is named after the sprite alone.
    EXPECT_EQ(first->name, "wing#2");
    // Flips are stored as factors, -1 for flipped and 1 for not, apart from the scale.
    EXPECT_EQ(first->flipX, -1.f);
    EXPECT_EQ(first->flipY, 1.f);
    // The file holds degrees and the entry radians, so 90 becomes half of pi.
    EXPECT_FLOAT_EQ(first->angle, 1.5707963f);
    EXPECT_EQ(first->x, 5.f);
    EXPECT_EQ(first->y, -6.f);
    const game::CompoSprite::Entry* second = bird->getEntry(1);
    EXPECT_EQ(second->name, "wing");
    EXPECT_EQ(second->scaleX, 2.f);
    EXPECT_EQ(second->scaleY, 0.5f);
    EXPECT_EQ(second->flipY, -1.f);
    // Two parts named wing: the later one is found by name.
    EXPECT_EQ(bird->getSpriteEntry("wing"), bird->getEntry(2));
    EXPECT_EQ(bird->getSpriteEntry("wing#2"), first);
}

TEST_F(SheetLoaderDATTest, MalformedCompositeFiles) {
    addSheet("s", {"p"});
    // The two layouts report a wrong data size in different words, so the message shows which one
    // was recognised. The truncated case declares a size of 0 to pass that check and is then cut
    // to 30 bytes, so the error comes from reading the part.
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    } cases[] = {
        {"another magic", chunkFile("T4XV", {}), "Malformed Composite Sprite file: mem"},
        {"empty stream", "", "Unexpected end of file in mem."},
        {"VX4T data size", chunkFile("VX4T", {}, 4), "Malformed VX4T file: mem"},
        {"WXEL data size", chunkFile("WXEL", {}, 4), "Malformed Composprite file: mem"},
        {"truncated part", chunkFile("VX4T", {compChunk({{"c", {{"p", 1, 1}}, {}}})}, 0).substr(0, 30),
         "Unexpected end of file in mem."},
        {"negative name length", chunkFile("WXEL", {chunk("COMP", Bytes().i16(1).i16(1).i16(-1))}),
         "Invalid UTF-8 data in mem."},
    };
    for (const Case& c : cases) EXPECT_EQ(iotest::errorOf([&] { setOf(c.file); }), c.message) << c.what;
    // Negative counts read nothing.
    lang::Ptr<game::CompoSpriteSet> set =
        setOf(chunkFile("VX4T", {chunk("COMP", Bytes().i16(1).i16(-5)), chunk("COMP", Bytes().i16(1).i16(1).str("c").i16(-2))}));
    // The first chunk claims -5 composites and adds none. The second has one composite with -2
    // parts, which is registered under its name with an empty part list.
    ASSERT_NE(set->getCompoSprite("c"), nullptr);
    EXPECT_EQ(set->getCompoSprite("c")->getEntryCount(), 0u);
}

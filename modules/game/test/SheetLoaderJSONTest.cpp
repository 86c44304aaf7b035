// The JSON loader: atlases (names, rectangles, pivots, the writing tool's check, the
// sheet list), composite documents and their index.
#include <cmath>

#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderJSON.h>
#include <lang/Exception.h>
#include <util/JSON.h>

#include "GameTestSupport.h"

using namespace gametest;
using game::SheetLoaderJSON;

namespace {

// An atlas document with the given app text and frames (a JSON array text).
std::string atlas(const std::string& app, const std::string& frames, const std::string& image = "ui.png") {
    // The app and image texts go in unescaped, so a quote or backslash in them would break the
    // document. The frames text is pasted raw, which lets a test pass an object where an array
    // belongs.
    return R"({"meta": {"app": ")" + app + R"(", "image": ")" + image + R"("}, "frames": )" + frames + "}";
}

const char* ONE_FRAME = R"([{"filename": "ui/buttons/play.png", "frame": {"x": 1, "y": 2, "w": 7, "h": 4}}])";

class SheetLoaderJSONTest : public ::testing::Test {
protected:
    // Uses the stream overload, so the image comes from the stream passed in and the document
    // needs no image name. Loader exceptions pass through to the caller, which the error tests
    // rely on.
    lang::Ptr<game::SpriteSheet> sheetOf(const std::string& json) {
        lang::Ptr<io::InputStream> image = streamOf("", "img");
        return loader_->loadSpriteSheet(context_.ptr(), streamOf(json).ptr(), image.ptr());
    }
    // Sprites are looked up in sheets_ as it stands at the call, so a test that names sprites must
    // fill the map first. The result is null when the document has no composite list.
    lang::Ptr<game::CompoSpriteSet> setOf(const std::string& json) {
        return loader_->loadCompositeSet(streamOf(json).ptr(), sheets_);
    }

    lang::Ptr<RecordingContext> context_ = new RecordingContext;
    lang::Ptr<SheetLoaderJSON> loader_ = new SheetLoaderJSON;
    game::SheetLoader::SheetMap sheets_;
};

}  // namespace

TEST_F(SheetLoaderJSONTest, FramesBecomeSprites) {
    // Four frames give three sprites, because the directory and the last extension are cut from
    // the filename: "ui/buttons/play.png" and "a/play.jpg" both become "play", while "flat.x.png"
    // keeps its inner dot.
    lang::Ptr<game::SpriteSheet> sheet = sheetOf(atlas("Dresselt", R"([
        {"filename": "ui/buttons/play.png", "frame": {"x": 1, "y": 2, "w": 7, "h": 4}},
        {"filename": "turned", "frame": {"x": 10, "y": 20, "w": 30, "h": 40}, "rotated": true,
         "pivot": {"x": 1.25, "y": -2}},
        {"filename": "flat.x.png", "frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "rotated": false},
        {"filename": "a/play.jpg", "frame": {"x": 3, "y": 3, "w": 8, "h": 8}}])"));
    EXPECT_EQ(sheet->getSprites().size(), 3u);
    const game::Sprite* play = sheet->getSprite("play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getX(), 3);  // the later frame of that base name replaced the first
    EXPECT_EQ(play->getPivotXf(), 4.f);
    const game::Sprite* turned = sheet->getSprite("turned");
    ASSERT_NE(turned, nullptr);
    // A pivot given in the document is taken in pixels, unchanged, and may lie outside the
    // rectangle, as -2 does. Without one the middle is used, as for play: 8 / 2 = 4.
    EXPECT_EQ(turned->getPivotXf(), 1.25f);
    EXPECT_EQ(turned->getPivotYf(), -2.f);
    // uvMode 1 on the 256 x 128 test image: the top-left corner samples (50/256, 20/128).
    EXPECT_FLOAT_EQ(turned->getTexCoords()[0], 50 / 256.f);
    EXPECT_FLOAT_EQ(turned->getTexCoords()[1], 20 / 128.f);
    EXPECT_NE(sheet->getSprite("flat.x"), nullptr);

    lang::Ptr<game::SpriteSheet> small = sheetOf(atlas("Dresselt", ONE_FRAME));
    const game::Sprite* s = small->getSprite("play");
    EXPECT_EQ(s->getPivotXf(), 3.5f);
    EXPECT_EQ(s->getPivotYf(), 2.f);
    EXPECT_EQ(s->getPivotX(), 4);
    s->draw(context_.ptr(), game::Anchor(game::Anchor::TOP, game::Anchor::HPIVOT), 10, 0);
    // Placement uses the rounded pivot: 3.5 + 0.5 gives 4, and 10 - 4 = 6. With the exact pivot
    // the sprite would land at 6.5.
    EXPECT_EQ(context_->draws->back().x, 6.f);
}

// Runs the same app texts through both loaders, whose rules differ. One tool name must be the
// whole text for an atlas but may sit inside a longer text for a composite, and the two address
// texts pass for atlases only. Upper and lower case matter.
TEST_F(SheetLoaderJSONTest, WritingToolDecidesAcceptance) {
    const std::string address28 = "http://www.texturepacker.com";
    // The trailing space is part of the accepted text: the substr(0, 39) case below drops just
    // that space and is refused.
    const std::string address40 = "http://www.codeandweb.com/texturepacker ";
    struct Case {
        std::string app;
        bool atlasOk, compositeOk;
    } cases[] = {
        {"Dresselt", true, true},
        {"Dresselt 2.1", false, true},
        {"my Dresselt", false, true},
        {"Adobe", true, true},
        {"Export by Adobe Animate 21", true, true},
        {"adobe", false, false},
        {"", false, false},
        {address28, true, false},
        {address40, true, false},
        {address40.substr(0, 39), false, false},
        {address28 + "/", false, false},
        {"HTTP://WWW.TEXTUREPACKER.COM", false, false},
    };
    // The empty frames array gives the loader no frame to fail on, so the tool check decides.
    // Another message is reported as a failure here, so a document refused for a different reason
    // does not pass unnoticed as a tool refusal.
    const auto atlasAccepted = [&](const std::string& app) {
        const std::string message = iotest::errorOf<lang::Exception>([&] { sheetOf(atlas(app, "[]")); });
        if (message != "no exception") {
            EXPECT_EQ(message, "Unsupported JSON sheet format") << app;
        }
        return message == "no exception";
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atlasAccepted(c.app), c.atlasOk) << c.app;
        const std::string message = iotest::errorOf<lang::Exception>(
            [&] { setOf(R"({"meta": {"app": ")" + c.app + R"("}, "compo": []})"); });
        EXPECT_EQ(message, c.compositeOk ? "no exception" : "Unsupported JSON composprite format") << c.app;
    }
    EXPECT_EQ(address28.size(), 28u);
    EXPECT_EQ(address40.size(), 40u);
}

TEST_F(SheetLoaderJSONTest, HashLayoutIsRefusedAfterTheImageIsLoaded) {
    Bundle bundle;
    bundle.write("sheets/ui.json", atlas("Dresselt", R"({"play.png": {"frame": {"x": 0, "y": 0, "w": 1, "h": 1}}})"));
    // The path overload takes the image name from the document and looks for it beside the JSON
    // file, hence sheets/ui.png for "ui.png".
    bundle.write("sheets/ui.png", "png");
    const std::string message = "Unsupported TexturePacker JSON sheet format (use JSON Array format instead)";
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { loader_->loadSpriteSheet(context_.ptr(), "sheets/ui.json"); }),
              message);
    // The image is created before the frames are refused, so a failed load still leaves one in the
    // record. The 3 below is the length of the "png" text written as the file.
    ASSERT_EQ(context_->imagesCreated.size(), 1u);
    EXPECT_EQ(context_->imagesCreated[0].second, 3u);
    // A missing frames key is answered with the same message as an object, not with the reader's
    // key error.
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { sheetOf(R"({"meta": {"app": "Adobe"}})"); }), message);
    // The tool check comes first, after the image.
    context_->imagesCreated.clear();
    // Frames is an object here too, so both refusals could apply; getting the tool message shows
    // that its check runs first.
    bundle.write("sheets/other.json", atlas("Unknown", "{}"));
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { loader_->loadSpriteSheet(context_.ptr(), "sheets/other.json"); }),
              "Unsupported JSON sheet format");
    EXPECT_EQ(context_->imagesCreated.size(), 1u);
}

// The JSON reader's own exceptions reach the caller with their messages intact. Values are not
// converted: the string "1" does not pass as a number, nor the number 1 as a bool.
TEST_F(SheetLoaderJSONTest, WrongOrMissingFieldsThrowTheReadersExceptions) {
    struct Case {
        const char* what;
        std::string json;
        std::string message;
    } cases[] = {
        {"no meta", R"({"frames": []})", "Key \"meta\" not found"},
        {"no app", R"({"meta": {}, "frames": []})", "Key \"app\" not found"},
        {"app a number", R"({"meta": {"app": 1}, "frames": []})", "Expected type: String, got: Number"},
        {"document an array", "[1]", "Expected type: Object, got: Array"},
        {"no frame", atlas("Adobe", R"([{"filename": "a"}])"), "Key \"frame\" not found"},
        {"w a string", atlas("Adobe", R"([{"filename": "a", "frame": {"x": 0, "y": 0, "w": "1", "h": 1}}])"),
         "Expected type: Number, got: String"},
        {"rotated a number",
         atlas("Adobe", R"([{"filename": "a", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "rotated": 1}])"),
         "Expected type: Bool, got: Number"},
        {"frame a string element", atlas("Adobe", R"(["a"])"), "Expected type: Object, got: String"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iotest::errorOf<util::JSON::JSONException>([&] { sheetOf(c.json); }), c.message) << c.what;
    EXPECT_THROW(sheetOf("{"), util::JSON::ParseError);
}

TEST_F(SheetLoaderJSONTest, SheetListsAndSpritesIntoAnExistingSheet) {
    Bundle bundle;
    // The list has no meta block of its own. It wraps two complete atlas documents, and both bring
    // their own app and image name.
    bundle.write("gfx/list.json", R"({"spriteSheets": [)" + atlas("Adobe", ONE_FRAME, "one.png") + "," +
                                      atlas("Adobe", R"([{"filename": "x", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}])",
                                            "two.png") +
                                      "]}");
    bundle.write("gfx/one.png", "1");
    bundle.write("gfx/two.png", "22");
    bundle.write("gfx/single.json", atlas("Adobe", ONE_FRAME, "one.png"));
    std::vector<lang::Ptr<game::SpriteSheet>> sheets = loader_->loadSpriteSheets(context_.ptr(), "gfx/list.json");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]->getImageName(), "gfx/one.png");
    EXPECT_NE(sheets[0]->getSprite("play"), nullptr);
    EXPECT_EQ(sheets[1]->getImageName(), "gfx/two.png");
    EXPECT_NE(sheets[1]->getSprite("x"), nullptr);
    // One reference is left on the texture after loading, so no leftover owner from the load keeps
    // it alive.
    EXPECT_EQ(sheets[0]->getTexture()->refCount(), 1u);
    // A document without a spriteSheets key is loaded as a single atlas, so the caller gets a list
    // of one.
    EXPECT_EQ(loader_->loadSpriteSheets(context_.ptr(), "gfx/single.json").size(), 1u);
    bundle.write("gfx/bad.json", R"({"spriteSheets": {}})");
    EXPECT_THROW(loader_->loadSpriteSheets(context_.ptr(), "gfx/bad.json"), util::JSON::BadType);

    lang::Ptr<game::SpriteSheet> existing = sheetOfSize(*context_, 14, 8);
    existing->setImageName("mine.png");
    // Building the existing sheet may itself have created an image, so the record is emptied
    // before the call under test.
    context_->imagesCreated.clear();
    loader_->loadSprites("gfx/single.json", existing.ptr());
    EXPECT_EQ(existing->getImageName(), "mine.png");
    EXPECT_TRUE(context_->imagesCreated.empty());
    // Index 2 is the u of the right edge: (1 + 7) / 14. The divisor is the width of the sheet
    // already there, whatever image the document names.
    EXPECT_FLOAT_EQ(existing->getSprite("play")->getTexCoords()[2], 8 / 14.f);
}

namespace {

// Adds the sheets in which composite items find their sprites. B exists in both, so a test can
// tell which sheet was searched first. SetUp stores "b" before "a", so picking "a" cannot come
// from the order of insertion.
class JsonCompositeTest : public SheetLoaderJSONTest {
protected:
    void SetUp() override {
        lang::Ptr<game::SpriteSheet> b = sheetOfSize(*context_, 64, 64);
        for (const char* n : {"A", "B", "C"}) b->addSprite(n, 0, 0, 4, 4, 2, 2, 0);
        lang::Ptr<game::SpriteSheet> a = sheetOfSize(*context_, 64, 64);
        a->addSprite("B", 0, 0, 8, 8, 4, 4, 0);
        sheets_["b"] = b;
        sheets_["a"] = a;
    }
    // Returns the composite named "c", the name compos() writes, or null. The pointer is borrowed
    // from set_, so use it only until the next call replaces the set.
    game::CompoSprite* only(const std::string& json) {
        set_ = setOf(json);
        return set_ ? set_->getCompoSprite("c") : nullptr;
    }
    lang::Ptr<game::CompoSpriteSet> set_;
};

std::string compos(const std::string& items) {
    return R"({"meta": {"app": "Adobe"}, "compos": [{"name": "c", "items": )" + items + "}]}";
}

}  // namespace

TEST_F(JsonCompositeTest, ItemsAreAddedLastToFirstWithTheirValues) {
    game::CompoSprite* c = only(compos(R"([
        {"name": "A", "x": 1.5, "y": -2},
        {"name": "B", "x": 0, "y": 0, "id": "left", "scale": 2, "angle": 90},
        {"name": "C", "x": 3, "y": 4, "scale": [2, 3], "flip": [-1, 1]}])"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getEntryCount(), 3u);
    // The order is reversed: the document's last item C is entry 0, B is entry 1 and the first
    // item A is entry 2.
    const game::CompoSprite::Entry* e0 = c->getEntry(0);
    const game::CompoSprite::Entry* e1 = c->getEntry(1);
    const game::CompoSprite::Entry* e2 = c->getEntry(2);
    EXPECT_EQ(e0->name, "C");
    EXPECT_EQ(e0->scaleX, 2.f);
    EXPECT_EQ(e0->scaleY, 3.f);
    EXPECT_EQ(e0->flipX, -1.f);
    EXPECT_EQ(e0->flipY, 1.f);
    // The id is appended to the entry's name after a #, while the sprite is still looked up by the
    // plain name B.
    EXPECT_EQ(e1->name, "B#left");
    EXPECT_EQ(e1->scaleX, 2.f);
    EXPECT_EQ(e1->scaleY, 2.f);
    // The document gives degrees and the entry holds radians: 90 becomes pi / 2.
    EXPECT_FLOAT_EQ(e1->angle, 1.5707963f);
    // B is in sheets a and b: a comes first by key.
    EXPECT_EQ(e1->sprite.ptr(), sheets_["a"]->getSprite("B"));
    EXPECT_EQ(e2->name, "A");
    EXPECT_EQ(e2->x, 1.5f);
    EXPECT_EQ(e2->y, -2.f);
    EXPECT_EQ(e2->scaleX, 1.f);
    EXPECT_EQ(e2->angle, 0.f);
}

TEST_F(JsonCompositeTest, MissingSpritesAreLoggedAndLeftOut) {
    iotest::LogCapture log;
    game::CompoSprite* c = only(compos(R"([{"name": "ghost", "x": 0, "y": 0}, {"name": "A", "x": 0, "y": 0}])"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getEntryCount(), 1u);
    EXPECT_TRUE(log.has(lang::log::ERROR, "Could not find sprite ghost"));
    // Calling back() on an empty list is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log.records.empty());
    EXPECT_STREQ(log.records.back().function, "loadCompositeSet");
    EXPECT_EQ(log.records.back().tag, "");
}

TEST_F(JsonCompositeTest, ListKeysAndTheirAbsence) {
    // "compo" wins over "compos"; "sprites" stands in for "items".
    lang::Ptr<game::CompoSpriteSet> set = setOf(R"({"meta": {"app": "Dresselt 3"},
        "compo": [{"name": "first", "sprites": [{"name": "A", "x": 0, "y": 0}]}],
        "compos": [{"name": "second", "items": []}]})");
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->getCompoSprite("first"), nullptr);
    EXPECT_EQ(set->getCompoSprite("second"), nullptr);
    EXPECT_EQ(set->getCompoSprite("first")->getEntryCount(), 1u);
    // Neither key: no set at all.
    EXPECT_EQ(setOf(R"({"meta": {"app": "Adobe"}})"), nullptr);
    // An empty list: an empty set.
    lang::Ptr<game::CompoSpriteSet> empty = setOf(R"({"meta": {"app": "Adobe"}, "compos": []})");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getCompoSprites().empty());
}

TEST_F(JsonCompositeTest, MalformedItemsThrow) {
    // Scale may be a number or an array, and a value that is not a number is read as an array.
    // That is why the string "2" is answered with "Expected type: Array". Flip has the array form
    // only.
    struct Case {
        const char* what;
        std::string items;
        std::string message;
    } cases[] = {
        {"scale pair too short", R"([{"name": "A", "x": 0, "y": 0, "scale": [2]}])", "Index 1 out of bounds, size: 1"},
        {"flip a number", R"([{"name": "A", "x": 0, "y": 0, "flip": -1}])", "Expected type: Array, got: Number"},
        {"scale a string", R"([{"name": "A", "x": 0, "y": 0, "scale": "2"}])", "Expected type: Array, got: String"},
        {"no x", R"([{"name": "A", "y": 0}])", "Key \"x\" not found"},
        {"items an object", R"({})", "Expected type: Array, got: Object"},
        {"angle a bool", R"([{"name": "A", "x": 0, "y": 0, "angle": true}])", "Expected type: Number, got: Bool"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iotest::errorOf<util::JSON::JSONException>([&] { setOf(compos(c.items)); }), c.message) << c.what;
    // Huge numbers become infinities, not undefined conversions.
    game::CompoSprite* c = only(compos(R"([{"name": "A", "x": 1e300, "y": -1e300, "scale": 1e39}])"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getEntry(0)->x, HUGE_VALF);
    // The infinite x leaves no finite extent to measure, and the width comes out as 0.
    EXPECT_EQ(c->getWidth(), 0);
}

TEST_F(JsonCompositeTest, IndexListsEachCompositesItemsAndSheet) {
    Bundle bundle;
    bundle.write("c.json", R"({"meta": {"app": "Adobe", "sheet": "chars"}, "compos": [
        {"name": "hero", "items": [{"name": "A", "x": 1, "y": 2}, {"name": "B", "x": 3, "y": 4}]},
        {"name": "dog", "sprites": []}]})");
    std::unique_ptr<util::JSON> index(loader_->loadCompoSpriteIndex("c.json"));
    ASSERT_NE(index, nullptr);
    // Keys come out sorted, so dog precedes hero although the document lists it second. The sheet
    // name from meta is copied into both entries, and dog's "sprites" key is written as "items".
    EXPECT_EQ(index->toString(),
              R"({"dog":{"items":[],"sheet":"chars"},"hero":{"items":[{"name":"A","x":1,"y":2},)"
              R"({"name":"B","x":3,"y":4}],"sheet":"chars"}})");
    bundle.write("empty.json", R"({"meta": {"app": "Adobe", "sheet": "s"}, "compo": []})");
    std::unique_ptr<util::JSON> empty(loader_->loadCompoSpriteIndex("empty.json"));
    ASSERT_NE(empty, nullptr);
    // An empty list gives an index object holding JSON null, unlike the null pointer returned
    // below when the document has no list.
    EXPECT_TRUE(empty->isNull());
    bundle.write("none.json", R"({"meta": {"app": "Adobe", "sheet": "s"}})");
    EXPECT_EQ(loader_->loadCompoSpriteIndex("none.json"), nullptr);
    bundle.write("nosheet.json", R"({"meta": {"app": "Adobe"}, "compo": []})");
    // The sheet name is required even when there is no composite to carry it.
    EXPECT_THROW(loader_->loadCompoSpriteIndex("nosheet.json"), util::JSON::KeyNotFound);
    bundle.write("tool.json", R"({"meta": {"app": "Other", "sheet": "s"}, "compo": []})");
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { loader_->loadCompoSpriteIndex("tool.json"); }),
              "Unsupported JSON composprite format");
}

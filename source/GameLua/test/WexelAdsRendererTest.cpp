// The ads object's native renderer: PNG and JPEG become the sheet
// "AD_<placement>" of one centred sprite, other MIME types are refused, the
// cross-promotion placements are laid out by their encrypted bundle
// descriptions, and a missing or undecryptable description adds nothing.
#include "WexelAdsFixture.h"

#include <cstdio>

#include <game/Sprite.h>

namespace gameluatest {
namespace {

// Rendering only reaches a placement that was added before, since the helper looks it up with
// at(). Each case therefore adds its own, Native0, Native1 and so on, and a sheet found under its
// name cannot be left over from an earlier case. The MIME match is exact: "image/png" passes while
// "IMAGE/PNG" is refused, and both JPEG spellings give ".jpg".
TEST_F(WexelAdsLua, NativeImagesBecomeOneCentredSpriteAndOtherTypesAreRefused) {
    make();
    lua(RECORDER);
    // Both sides are odd so that the pivot checks show the rounding: half of 65 is 32 and half of
    // 31 is 15.
    context.defaultImageSize = {65, 31};
    const struct {
        const char* mime;
        const char* imageName;  // null: refused
    } cases[] = {
        {"image/png", ".png"},  {"image/jpeg", ".jpg"},          {"image/jpg", ".jpg"},
        {"image/gif", nullptr}, {"IMAGE/PNG", nullptr},          {"image/webp", nullptr},
        {"application/json", nullptr}, {"application/octet-stream", nullptr}, {"", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string placement = "Native" + std::to_string(n++);
        lua("calledBack = false native_WexelAds.addPlacementNative('" + placement +
            "', function() calledBack = true end)");
        // Counted before the render, so that a refusal can be shown to create no image and an
        // accepted ad exactly one.
        const size_t images = context.imagesCreated.size();
        const bool accepted = render(placement, c.mime, "bytes of " + placement);
        game::SpriteSheet* sheet = resources->getSpriteSheet("AD_" + placement);
        // Rendering must not call the function the script gave to addPlacementNative; the script
        // learns of the ad through onRenderableAdReady instead.
        EXPECT_EQ(global("calledBack"), "false");
        // A refusal returns false rather than throwing, and leaves no sheet, image or callback
        // behind.
        if (!c.imageName) {
            EXPECT_FALSE(accepted) << c.mime;
            EXPECT_EQ(sheet, nullptr) << c.mime;
            EXPECT_EQ(context.imagesCreated.size(), images) << c.mime;
            EXPECT_TRUE(heard().empty()) << c.mime;
            continue;
        }
        EXPECT_TRUE(accepted) << c.mime;
        ASSERT_EQ(context.imagesCreated.size(), images + 1) << c.mime;
        EXPECT_EQ(context.imagesCreated.back().first, placement + c.imageName);
        // The length is that of the bytes handed to the renderer: "bytes of Native0" makes 16.
        EXPECT_EQ(context.imagesCreated.back().second, ("bytes of " + placement).size());
        ASSERT_NE(sheet, nullptr) << c.mime;
        ASSERT_EQ(sheet->getSprites().size(), 1u);
        game::Sprite* sprite = sheet->getSprite("AD_" + placement);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getX(), 0);
        EXPECT_EQ(sprite->getY(), 0);
        EXPECT_EQ(sprite->getWidth(), 65);
        EXPECT_EQ(sprite->getHeight(), 31);
        EXPECT_EQ(sprite->getPivotX(), 32);
        EXPECT_EQ(sprite->getPivotY(), 15);
        EXPECT_EQ(resources->getSprite("AD_" + placement), sprite) << "indexed by name";
        // Reading the list also empties it, so each case sees its own callback alone.
        EXPECT_EQ(heard(), std::vector<std::string>{"onRenderableAdReady(" + placement + ")"});
    }

    // A second ad of the placement replaces its sheet.
    game::SpriteSheet* before = resources->getSpriteSheet("AD_Native0");
    // Holding the old sheet keeps its memory in use. Were it freed, the new sheet could get the
    // same address and the pointer comparison below would fail by chance.
    const lang::Ptr<game::SpriteSheet> held(before);
    context.defaultImageSize = {8, 4};
    ASSERT_TRUE(render("Native0", "image/png"));
    EXPECT_NE(resources->getSpriteSheet("AD_Native0"), before);
    // A width of 8 instead of 65 shows that the lookup by name moved on to the new sheet's sprite.
    EXPECT_EQ(resources->getSprite("AD_Native0")->getWidth(), 8);
}

TEST_F(WexelAdsLua, CrossPromotionAdsAreLaidOutByTheirShippedDescriptions) {
    const struct {
        const char* placement;
        const char* description;
    } cases[] = {
        {"InGameNative.menuCrossPromo", "data/variant/ingamenative.sheet.json"},
        {"InGameNative.MainMenuCrossPromo", "data/variant/crossMainSheet.json"},
        {"InGameNative.EpisodeSelectionCrossPromo", "data/variant/crossEpisodeSheet.json"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The number goes into the sprite names, so "text0" exists in the first description only
        // and a placement laid out by the wrong one is noticed.
        const std::string tag = std::to_string(n++);
        packBundleFile(c.description, R"({"meta": {"app": "Dresselt"}, "frames": [)"
                                      R"({"filename": "icon)" + tag + R"(", "frame": {"x": 0, "y": 0, "w": 10, "h": 12}},)"
                                      R"({"filename": "text)" + tag + R"(", "frame": {"x": 10, "y": 2, "w": 40, "h": 8}}]})");
    }
    make();
    lua(RECORDER);
    // Counting restarts at 0 so that the tags match those packed above.
    n = 0;
    for (const auto& c : cases) {
        const std::string tag = std::to_string(n++);
        lua(std::string("native_WexelAds.addPlacementNative('") + c.placement + "', function() end)");
        ASSERT_TRUE(render(c.placement, "image/png")) << c.placement;
        EXPECT_EQ(context.imagesCreated.back().first, std::string(c.placement) + ".png");
        game::SpriteSheet* sheet = resources->getSpriteSheet(std::string("AD_") + c.placement);
        ASSERT_NE(sheet, nullptr) << c.placement;
        EXPECT_EQ(sheet->getSprites().size(), 2u) << c.placement;
        game::Sprite* text = sheet->getSprite("text" + tag);
        ASSERT_NE(text, nullptr) << c.placement;
        EXPECT_EQ(text->getX(), 10);
        EXPECT_EQ(text->getWidth(), 40);
        EXPECT_EQ(sheet->getSprite(std::string("AD_") + c.placement), nullptr) << "not the one-sprite layout";
        EXPECT_EQ(heard(), std::vector<std::string>{std::string("onRenderableAdReady(") + c.placement + ")"});
    }

    // A description that is missing or made with another key: thrown, nothing added.
    std::vector<uint8_t> otherKey = bundlepack::bundleKey();
    // Flipping all bits of the first byte gives a different key whatever that byte was.
    otherKey[0] ^= 0xFF;
    packBundleFile(cases[1].description, R"({"meta": {"app": "Dresselt"}, "frames": []})", otherKey);
    std::remove((dir / ("bundle/" + std::string(cases[2].description))).c_str());
    // Case 1 has the description under the other key and case 2 has none; both were rendered
    // successfully above, so each has an earlier sheet to keep.
    for (int i : {1, 2}) {
        const std::string name = std::string("AD_") + cases[i].placement;
        game::SpriteSheet* before = resources->getSpriteSheet(name);
        EXPECT_THROW(render(cases[i].placement, "image/png"), lang::Exception) << cases[i].placement;
        EXPECT_EQ(resources->getSpriteSheet(name), before) << "the earlier sheet stays";
    }
    // The loop above emptied the list, so an entry here would mean that a failed render still
    // announced an ad.
    EXPECT_TRUE(heard().empty());
}
}  // namespace
}  // namespace gameluatest

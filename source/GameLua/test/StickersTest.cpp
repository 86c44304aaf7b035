// Cross-promotion stickers over the scripted asset service: local files, the
// one download at a time, and the one-sprite sheet.
#include "GameLuaFixture.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>

namespace gameluatest {
namespace {

// The scripted asset service records each requested download with its callbacks and answers
// nothing by itself. A test starts a load from Lua, then plays the service by calling onSuccess or
// onError on the recorded entry, and asks Lua for the resulting state.
struct Stickers : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        services.script.loggedIn = true;
        makeGame();
        game->wexelAccount->initializeIdentity();
        // Drops what the setup logged, since some tests require that a sticker call leaves no
        // record at all.
        log.records.clear();
    }
    // Valid only after a load has made the service. A test in which none is made must look at
    // stickerAssetsMade instead.
    services::ScriptedStickerAssets& assets() { return *services.record.stickerAssets; }
    bool loaded(const char* name) {
        // The name is pasted into a quoted Lua string without escaping, so it must not contain a
        // quote or a backslash.
        run(std::string("result = xpromo_isStickerLoaded('") + name + "')");
        return game->get<bool>("result");
    }
    bool loading() {
        run("result = xpromo_isStickerBeingLoaded()");
        return game->get<bool>("result");
    }
    // The download's success as the service reports it after writing the file.
    void deliver(size_t index, const std::string& file, const std::string& bytes) {
        // The file must be on disk before the callback runs, because the success handler reads it
        // from the reported path.
        services::ScriptedStickerAssets::writeAsset(file, bytes);
        assets().loads.at(index).onSuccess({{file, "assets_service/" + file}});
    }
    iotest::LogCapture log;
};

TEST_F(Stickers, NamesArePrefixAndExtension) {
    // An empty name is valid and gives the bare prefix.
    run("result = xpromo_getStickerSpriteName('')");
    EXPECT_EQ(text("result"), "xpromo_arrow");
    run("result = xpromo_getStickerSpriteName('Farm')");
    EXPECT_EQ(text("result"), "xpromo_arrowFarm");
    run("xpromo_loadSticker('')");
    ASSERT_EQ(assets().loads.size(), 1u);
    EXPECT_EQ(assets().loads[0].names, std::vector<std::string>{"xpromo_arrow.png"});
    // The notice of a started download is written at ERROR level, although nothing has failed.
    EXPECT_TRUE(log.has(lang::log::ERROR, "Downloading sticker from server..."));
}

TEST_F(Stickers, ADownloadMakesASheetOfOneSpriteWithAHalfSizePivot) {
    // The context reports this size for the file, so the bytes need not be a real image. Odd sizes
    // show the rounding of the pivot: 101 / 2 gives 50 and 51 / 2 gives 25.
    context.imageSizes["xpromo_arrowbig.png"] = {101, 51};
    run("xpromo_loadSticker('big')");
    EXPECT_TRUE(loading());
    EXPECT_FALSE(loaded("big"));
    deliver(0, "xpromo_arrowbig.png", "image bytes");
    EXPECT_FALSE(loading());
    ASSERT_TRUE(loaded("big"));
    game::SpriteSheet* sheet = resources->getSpriteSheet("xpromo_arrowbig");
    ASSERT_EQ(sheet->getSprites().size(), 1u);
    game::Sprite* sprite = sheet->getSprite("xpromo_arrowbig");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getWidth(), 101);
    EXPECT_EQ(sprite->getPivotXf(), 50);
    EXPECT_EQ(sprite->getPivotYf(), 25);
    ASSERT_FALSE(context.imagesCreated.empty());
    // 11 is the length of "image bytes": the whole file reached the image loader.
    EXPECT_EQ(context.imagesCreated.back(), (std::pair<std::string, size_t>("xpromo_arrowbig.png", 11)));
}

// A sprite holds 16-bit sizes: a wider or taller image is refused, not cut down.
TEST_F(Stickers, AnImageLargerThanASpriteHoldsMakesNoSticker) {
    // 32767 is the largest signed 16-bit value and 32768 the first one refused. Cut to 16 bits,
    // 131720 would become 648, a believable height, so a check made after the conversion would
    // miss it.
    const struct {
        const char* name;
        int width, height;
        bool loads;
    } cases[] = {{"edge", 32767, 32767, true}, {"wide", 32768, 2, false}, {"tall", 2, 131720, false}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string file = std::string("xpromo_arrow") + c.name + ".png";
        context.imageSizes[file] = {c.width, c.height};
        run(std::string("xpromo_loadSticker('") + c.name + "')");
        // Each pass finishes its download before the next begins, so the loop index is also the
        // index of the recorded load.
        deliver(i, file, "image bytes");
        EXPECT_EQ(loaded(c.name), c.loads);
        game::SpriteSheet* sheet = resources->getSpriteSheet(std::string("xpromo_arrow") + c.name);
        EXPECT_EQ(sheet != nullptr, c.loads);
        if (sheet && c.loads) {
            EXPECT_EQ(sheet->getSprites().begin()->second->getHeight(), c.height);
        }
    }
    EXPECT_TRUE(log.has(lang::log::ERROR, "Creating sprite 'xpromo_arrowwide' from stream failed!"));
}

TEST_F(Stickers, ALoadedStickerDoesNothingNotEvenALogRecord) {
    // A sticker counts as loaded when a sheet of its name is among the resources, whoever added
    // it.
    resources->addSpriteSheet("xpromo_arrowdone", new game::SpriteSheet());
    run("xpromo_loadSticker('done')");
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(services.record.stickerAssetsMade, 0);
}

TEST_F(Stickers, OneDownloadAtATime) {
    // While 'a' is loading, the repeated call and the one for 'b' are dropped, not queued. That is
    // why 'b' has to be asked for again after the error.
    run("xpromo_loadSticker('a') xpromo_loadSticker('a') xpromo_loadSticker('b')");
    ASSERT_EQ(assets().loads.size(), 1u);
    // The error ends the download and frees the slot. LOAD_FAILED shows up as status -100 in the
    // logged message.
    assets().loads[0].onError({"xpromo_arrowa.png"}, {"xpromo_arrowa.png"}, qvs::Assets::LOAD_FAILED, "HTTP 503");
    EXPECT_TRUE(log.has(lang::log::ERROR,
                        "Unable to download xpromo graphics (profile = a, status = -100, message = HTTP 503)."));
    EXPECT_FALSE(loading());
    EXPECT_FALSE(loaded("a"));
    run("xpromo_loadSticker('b')");
    ASSERT_EQ(assets().loads.size(), 2u);
    EXPECT_EQ(assets().loads[1].names, std::vector<std::string>{"xpromo_arrowb.png"});
    EXPECT_EQ(services.record.stickerAssetsMade, 1) << "the service is kept";
}

TEST_F(Stickers, AFileOfAnEarlierRunLoadsWithoutADownload) {
    // The file is already there when the load is asked for, so the sticker is ready when the call
    // returns, with no answer from the service.
    services::ScriptedStickerAssets::writeAsset("xpromo_arrowold.png", "old bytes");
    run("xpromo_loadSticker('old')");
    EXPECT_TRUE(loaded("old"));
    EXPECT_FALSE(loading());
    EXPECT_TRUE(assets().loads.empty());
}

TEST_F(Stickers, AnEmptyLocalFileEndsTheLoadWithoutSticker) {
    // An empty file still counts as present: it yields no sprite, but it does not lead to a
    // download either.
    services::ScriptedStickerAssets::writeAsset("xpromo_arrowempty.png", "");
    run("xpromo_loadSticker('empty')");
    EXPECT_FALSE(loaded("empty"));
    EXPECT_TRUE(assets().loads.empty());
    EXPECT_TRUE(log.records.empty());
}

TEST_F(Stickers, AnAnswerWithoutTheFileEndsTheDownload) {
    run("xpromo_loadSticker('gone')");
    // The service reports success, but the name asked for is not in its answer.
    assets().loads[0].onSuccess({{"other.png", "assets_service/other.png"}});
    EXPECT_TRUE(log.has(lang::log::ERROR, "Unable to load the file."));
    EXPECT_FALSE(loading());
    EXPECT_FALSE(loaded("gone"));
    // Listed, but the file is not there.
    run("xpromo_loadSticker('gone')");
    // The first failure freed the slot, so the repeated call made a second entry. This time the
    // name is listed while nothing was written to the path.
    assets().loads[1].onSuccess({{"xpromo_arrowgone.png", "assets_service/xpromo_arrowgone.png"}});
    EXPECT_FALSE(loading());
    EXPECT_FALSE(loaded("gone"));
}

TEST_F(Stickers, ArgumentsAreStrings) {
    // A search limited to position 0 tests that the message starts with this text; what follows is
    // left open. The number is refused, not converted to a string.
    EXPECT_EQ(errorOf("xpromo_loadSticker(5)").rfind("Excepted type STRING at stack position 1 but found NUMBER", 0),
              0u);
}

}  // namespace
}  // namespace gameluatest

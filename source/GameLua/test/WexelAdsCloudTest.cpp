// The ads object end to end: the game's start-up against cloudsim makes the real
// object over the device login, a native placement registered by the game's Lua
// gets its ad and content, the sheet is made and the script hears "ready".
#include "WexelAdsFixture.h"

#include <chrono>
#include <functional>
#include <thread>

#include <game/Sprite.h>

namespace gameluatest {
namespace {

struct WexelAdsCloud : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        io::setCachePath(dir.path + "/");
        services.script.cloud = services::CloudSettings{server.url(), false};
        server.route("GET", "/native/banner.png", [](cloudsim::Exchange& x) {
            x.status = 200;
            x.responseBody = "native banner bytes";
            x.contentType = "image/png";
        });
        util::JSON answer = util::JSON::parse(R"({"type": "ad", "adType": "banner", "contentType": "image",)"
                                              R"( "adId": "native-1"})");
        answer["content"] = util::JSON(server.url() + "/native/banner.png");
        util::JSON list(util::JSON::Type::Array);
        list.asArray().push_back(answer);
        server.ads().setAnswers("InGameNative.banner", list);
        makeGame();
        // The accepted login sets up payment, which answers the script's "Payment".
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + PAYMENT_LOGIC);
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
    }
    // Frames of 10 ms, the event processor's timed calls (the ads service's
    // retries) stepped with them, until done; at most 20 s of real time.
    bool frameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            game->update(0.01f);
            lang::event::EventProcessor::getDefault().process(0.01f);
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void lua(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=test", nullptr);
    }
    bool heard(const std::string& what) {
        lua::LuaTable list = state->getGlobals()->get<lua::LuaTable>("heard");
        for (int i = 1, n = list.size(); i <= n; ++i)
            if (list.get<std::string>(i) == what) return true;
        return false;
    }

    // The paths cloudsim was asked for, in order.
    std::string requested() {
        std::string paths;
        for (const auto& x : server.journal()) paths += x.path + " ";
        return paths;
    }

    cloudsim::Server server{gameSimOptions()};
};

TEST_F(WexelAdsCloud, ANativePlacementFromLuaReceivesItsAdAndTheScriptHearsReady) {
    ASSERT_NE(dynamic_cast<CloudWexelAds*>(game->wexelAds), nullptr) << "the real object over the cloud session";
    lua(RECORDER);
    lua("native_WexelAds.addPlacementNative('InGameNative.banner', function() end)");
    ASSERT_TRUE(frameUntil([&] { return heard("adStateChanged(InGameNative.banner,ready)"); }))
        << "requests: " << requested();
    EXPECT_TRUE(heard("onRenderableAdReady(InGameNative.banner)"));
    game::SpriteSheet* sheet = resources->getSpriteSheet("AD_InGameNative.banner");
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->getSprite("AD_InGameNative.banner"), nullptr);
    ASSERT_FALSE(context.imagesCreated.empty());
    EXPECT_EQ(context.imagesCreated.back(), std::make_pair(std::string("InGameNative.banner.png"),
                                                           std::string("native banner bytes").size()));
    EXPECT_EQ(server.count("/native/banner.png"), 1u);
}

}  // namespace
}  // namespace gameluatest

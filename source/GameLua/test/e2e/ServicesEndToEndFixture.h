// The services end-to-end suite's fixture: the sample game's logic with the
// test-only driver (ServicesEndToEnd.lua) in the game's table, its cloud
// objects against an in-process cloudsim, Game Center over the GameKit
// stand-in, the store stand-in with two products, a key window to present
// from, and frames on a manual clock (one 60th of a second each) with the
// workers' answers pumped in between, every wait bounded in wall time.
#pragma once

#include <GameLua/test/GameCloudsim.h>
#include <GameLua/test/GameKitStandIns.h>
#include <GameLua/test/GameLuaFixture.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <GameLua/services/DeviceCloudConfiguration.h>
#include <GameLua/services/GameCenterSessionDelegate.h>
#include <alerts/HeadlessAlertQueue.h>
#include <cloudsim/CommerceService.h>
#include <cloudsim/Server.h>
#include <gamekit/GameCenterData.h>
#include <gamekit/LocalPlayer.h>
#include <io/AppFolders.h>
#include <lang/Clock.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace gameluatest {

constexpr const char* E2E_BUNDLE = "org.plumora.full";
constexpr const char* E2E_PLAYER = "G:1";

struct ServicesEndToEnd : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        // Downloads (the ads' content cache) stay in the test's folder; the cache
        // root is otherwise fixed on first use, relative to the working folder,
        // and the video player takes no relative file path.
        io::setCachePath(dir.path + "/");
        services.script.cloud = services::CloudSettings{server.url(), false};
        services.script.gameKit = true;
        mkdir((dir / "bundle/data/levels").c_str(), 0777);
        mkdir((dir / "bundle/data/variant").c_str(), 0777);
        for (const char* file : SAMPLE_FILES) packScript(file, iotest::readFile(SAMPLE + file));
        packScript("variant/variantconfig.json", "{\"speed\": 3, \"theme\": \"spring\"}");
        setUpStore();
        setUpGameKit();

        makeGame();
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
        run(iotest::readFile(std::string(PLUMORA_SOURCE_DIR) + "/source/GameLua/test/e2e/ServicesEndToEnd.lua"));
        // As the application's start-up does after making the game.
        gameCenter = services.makeGameCenter(game.ptr(), &context);
    }
    void TearDown() override {
        // The login's workers read the process's folders; their outcome reaches
        // this thread before the next test moves the folders.
        if (game && game->cloudConfiguration)
            frameUntil([&] {
                return !cloud().isFetching() &&
                       eval("_G.type(_G.native_WexelAccount) ~= 'table' or "
                            "not _G.native_WexelAccount.isLoginInProgress()") == "true";
            });
        closeEveryAlert();
        gameCenter.reset();
        GameLuaTest::TearDown();
        qvs::payment::TransactionQueue::shutdown();
        store().reload();
        platform::ProductRequest::resetScript();
        releaseGameKitStandIns(window);
    }

    void setUpStore() {
        util::JSON products(util::JSON::Type::Array);
        util::JSON p(util::JSON::Type::Object);
        p["productId"] = util::JSON("gems.small");
        p["token"] = util::JSON("tok-gems.small");
        p["clientData"] = util::JSON::parse("{\"amount\": 5}");
        products.asArray().push_back(p);
        server.commerce().setCatalog("", E2E_BUNDLE, products);
        store().reload();
        store().setBundleId(E2E_BUNDLE);
        platform::ProductRequest::setProducts({{"gems.small", "Small gems", "0,99 EUR"}});
    }
    void setUpGameKit() {
        resetGameKitStandIns();
        window = makeKeyWindow();
        platform::GameCenterDataState data;
        data.categories = {{"lb.a", "Alpha"}};
        data.descriptions = {{"ach.1", "First", "Done first", false}};
        data.scores["lb.a"] = {{"G:2", "lb.a", 70, 0}};
        ASSERT_TRUE(platform::GameCenterData::shared().setState(data));
        platform::LocalPlayerState player;
        player.authenticated = true;
        player.player = {E2E_PLAYER, "one", "One"};
        ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(player));
    }

    static platform::PaymentQueue& store() { return platform::PaymentQueue::defaultQueue(); }
    static platform::HeadlessAlertQueue& alerts() { return platform::HeadlessAlertQueue::instance(); }

    // One frame as the application's loop runs it: a 60th of a second on the
    // manual clock and on the main thread's event queue, then the game's update.
    void frame() {
        clock.advanceMicros(FRAME_MICROS);
        if (wall) wall->advanceSeconds(FRAME_MICROS / 1e6);
        lang::event::processEvents(1.0f / 60);
        game->update(1.0f / 60);
        pump();
    }
    // Frames until done, at most 20 s of wall time: workers answer in real time.
    bool frameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames for seconds of game time (no waiting for workers).
    void play(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) frame();
    }
    // The game logged in at cloudsim and applied its cloud configuration.
    bool loggedIn() { return frameUntil([&] { return game->cloudConfigurationApplied; }); }

    // The texts a driver list holds (e2e.<list>), then emptied.
    std::vector<std::string> take(const char* list) {
        std::vector<std::string> out;
        lua::LuaTable t = game->get<lua::LuaTable>("e2e").get<lua::LuaTable>(list);
        for (int i = 1, n = t.size(); i <= n; ++i) out.push_back(t.get<std::string>(i));
        run(std::string("e2e.") + list + " = {}");
        return out;
    }
    // Whether a driver list holds an entry starting with prefix (kept).
    bool holds(const char* list, const std::string& prefix) {
        lua::LuaTable t = game->get<lua::LuaTable>("e2e").get<lua::LuaTable>(list);
        for (int i = 1, n = t.size(); i <= n; ++i)
            if (t.get<std::string>(i).rfind(prefix, 0) == 0) return true;
        return false;
    }
    // A Lua expression's value as the driver's sorted text.
    std::string eval(const std::string& expression) {
        run("e2e.result = e2e.show(" + expression + ")");
        return game->get<lua::LuaTable>("e2e").get<std::string>("result");
    }
    services::DeviceCloudConfiguration& cloud() {
        return dynamic_cast<services::DeviceCloudConfiguration&>(*game->cloudConfiguration);
    }
    // cloudsim's journal entries of path.
    std::vector<cloudsim::Exchange> requests(const std::string& path) {
        std::vector<cloudsim::Exchange> out;
        for (const cloudsim::Exchange& x : server.journal())
            if (x.path == path) out.push_back(x);
        return out;
    }
    // Presses the first button of every alert, also of those that follow, so no
    // dialog chain outlives the test.
    void closeEveryAlert() {
        for (int round = 0; round < 20 && !alerts().empty(); ++round) {
            while (!alerts().empty()) alerts().press(0, 0);
            for (int i = 0; i < 20; ++i) pump();
        }
    }

    // Index of the open alert whose title or message starts with prefix, or -1.
    int alertStarting(const std::string& prefix) {
        for (size_t i = 0; i < alerts().size(); ++i)
            if (alerts().at(i).title.rfind(prefix, 0) == 0 || alerts().at(i).message.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // The player cloudsim keeps the privacy records of: the application id of
    // the game's consent requests.
    std::string privacyPlayer() {
        for (const cloudsim::Exchange& x : server.journal()) {
            const size_t at = x.path.find("/player");
            if (x.path.rfind("/consent/", 0) != 0 || at == std::string::npos) continue;
            const size_t apps = x.path.rfind('/', at - 1);
            return x.path.substr(apps + 1, at - apps - 1);
        }
        return "";
    }
    size_t accountCredits() {
        const util::JSON accounts = server.section("accounts");
        const util::JSON* list = accounts.tryGet("accounts");
        if (!list || list->type() != util::JSON::Type::Object || list->asObject().size() != 1) return 0;
        return server.commerce().purchaseCredits(list->asObject().front().first);
    }

    static constexpr uint64_t FRAME_MICROS = 1000000 / 60;
    static inline const std::string SAMPLE = std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/data/";
    static constexpr const char* SAMPLE_FILES[] = {
        "scripts/gamelogic.lua",   "scripts/materials.lua", "scripts/damagefactors.lua", "scripts/vorns.lua",
        "scripts/blocks_wood.lua", "scripts/blocks_stone.lua", "scripts/themes.lua",     "scripts/groups.lua",
        "scripts/menu.lua",        "scripts/particles.lua",  "levels/level1.lua",        "levels/level2.lua",
        "levels/level3.lua",
    };

    cloudsim::Server server{gameSimOptions()};
    lang::clock::ManualClock clock{1000000000};  // 1000 s after boot
    // When a test sets one, frames move this calendar clock too (retries that
    // wait on wall time); not owned.
    lang::clock::ManualWallClock* wall = nullptr;
    lang::Ptr<platform::Window> window;
    std::unique_ptr<GameCenter> gameCenter;
};

}  // namespace gameluatest

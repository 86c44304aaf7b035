// The application class's start-up with the bundle's text group set: the text
// language it picks from the user's preferred languages, and a URL opened before
// the start-up ran.
#include "GameLuaFixture.h"

#include <cstdlib>

#include <GameLua/Plumora.h>
#include <TextFixtures.h>
#include <game/LuaResources.h>
#include <io/test/TempDir.h>

namespace gameluatest {
namespace {

using iotest::EnvGuard;

// The logic creates the text group set in its start-up assets, as a game does.
const char TEXT_LOGIC[] =
    "function createStartUpAssets() _G.res.createTextGroupSet('localization/TEXTS_BASIC.lang') end\n";

struct PlumoraStartUpTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        framework::App::Configuration config;
        Plumora::configure(config);
        mkdir((dir / "bundle/data/localization").c_str(), 0777);
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + TEXT_LOGIC);
    }
    void TearDown() override {
        plumora.reset();
        GameLuaTest::TearDown();
    }
    void writeTexts(const std::vector<std::string>& languages) {
        std::vector<std::string> chunks{gametest::ldat(languages), gametest::lids({"HELLO"})};
        for (const std::string& l : languages) chunks.push_back(gametest::txgp({"hello in " + l}));
        iotest::writeFile(dir / "bundle/data/localization/TEXTS_BASIC.lang", gametest::chunkedTexts(chunks));
    }
    void start() {
        plumora = std::make_unique<Plumora>(&os, &context);
        plumora->init();
        plumora->update(&context, 3, 0.016f);
    }
    game::Resources& resources() { return plumora->getLuaResources()->getResources(); }
    std::unique_ptr<Plumora> plumora;
};

TEST_F(PlumoraStartUpTest, TheTextLanguageIsTheFirstPreferredOneTheTextsHold) {
    struct Case {
        const char* preferred;  // LANGUAGE (zh-Hans-CN is the id zh_CN); null: no preference at all
        std::vector<std::string> held;
        const char* chosen;
    };
    const Case cases[] = {
        {"ja_JP:en_US", {"en_EN", "zh_CN"}, "en_EN"},  // every English becomes en_EN
        {"zh-Hans-CN:en_US", {"en_EN", "zh_CN"}, "zh_CN"},
        {nullptr, {"en_EN", "zh_CN"}, "en_EN"},
        {"fr_FR:de_DE:en_GB", {"en_EN", "de_DE"}, "de_DE"},  // the walk stops at the first held
        {"en_GB:de_DE", {"de_DE", "en_EN"}, "en_EN"},        // the user's order, not the file's
        {"ja_JP", {"de_DE", "zh_CN"}, "de_DE"},              // no English held: the set's first
    };
    const EnvGuard all("LC_ALL", "C"), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred ? c.preferred : "(none)");
        const EnvGuard language("LANGUAGE", c.preferred);
        writeTexts(c.held);
        start();
        EXPECT_EQ(resources().getLocale(), c.chosen);
        ASSERT_NE(resources().getTextGroupSet("TEXTS_BASIC"), nullptr);
        EXPECT_EQ(resources().getString("TEXTS_BASIC", "HELLO"), std::string("hello in ") + c.chosen)
            << "the chosen language's texts are loaded";
        plumora.reset();
    }
}

TEST_F(PlumoraStartUpTest, WithoutTheTextGroupSetTheLanguageIsEnglish) {
    const EnvGuard language("LANGUAGE", "zh-Hans-CN"), all("LC_ALL", "C");
    packScript("scripts/gamelogic.lua", RECORDING_LOGIC);  // creates no text group set
    start();
    EXPECT_EQ(resources().getTextGroupSet("TEXTS_BASIC"), nullptr);
    EXPECT_EQ(resources().getLocale(), "en_EN");
}

TEST_F(PlumoraStartUpTest, AUrlOpenedBeforeTheStartUpIsHandedToTheGameOnce) {
    packScript("scripts/gamelogic.lua", RECORDING_LOGIC);
    plumora = std::make_unique<Plumora>(&os, &context);
    plumora->init();
    plumora->loadFromURL("plumora://level/2");
    EXPECT_EQ(plumora->getPendingURL(), "plumora://level/2") << "no game object yet: the URL waits";
    plumora->update(&context, 3, 0.016f);
    ASSERT_NE(plumora->getGameLua(), nullptr);
    EXPECT_EQ(plumora->getPendingURL(), "") << "the start-up handed it to the game object";
    plumora->loadFromURL("plumora://level/3");
    EXPECT_EQ(plumora->getPendingURL(), "") << "with a game object a URL goes to it at once";
}

}  // namespace
}  // namespace gameluatest

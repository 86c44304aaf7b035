// Fuzz target (structure-aware): the bytes pick one of the sample's levels and
// then up to 60 calls of the game's natives with arguments of every kind (odd
// numbers, the level's object names, sprite, level and file names, booleans,
// nil, joint and block tables), each run on its own, with a frame of the
// game's update after every few calls. The game is the sample's own logic over
// its packed scripts and levels, kept for the process and restored before each
// input. Left out are the natives whose effects live outside the game object
// (payment, stickers, Game Center, notifications, motion and NFC, privacy
// dialogs, rating prompts, the exit request and the two saves): the restore
// cannot take them back. Only engine exceptions may come out: no sanitizer
// report, no physics assert, no hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <BundleWriter.h>
#include <GameLua/GameLua.h>
#include <GameLua/detail/Keys.h>
#include <GameLua/natives/NativeBindings.h>
#include <io/AppFolders.h>
#include <lang/Exception.h>

#include "bare_game_fuzz_common.h"

namespace {

// Each path is used twice, under the sample's data folder to read the file and under the temporary
// bundle's data folder to write it. The setup below creates only the scripts and levels folders
// there, so an entry in another folder needs its folder added to that list.
const char* const SAMPLE_FILES[] = {
    "scripts/gamelogic.lua", "scripts/materials.lua", "scripts/damagefactors.lua", "scripts/vorns.lua",
    "scripts/blocks_wood.lua", "scripts/blocks_stone.lua", "scripts/themes.lua", "scripts/groups.lua",
    "scripts/menu.lua", "scripts/particles.lua", "levels/level1.lua", "levels/level2.lua", "levels/level3.lua"};

// Names are compared whole with the entries of the natives' table, so a misspelt one leaves
// nothing out. A new native whose effect outlives the game object belongs here.
const std::set<std::string>& leftOut() {
    static const std::set<std::string> names = {
        "payment_providerInitialize", "payment_catalogFetch", "payment_walletFetch", "payment_consumeVoucher",
        "payment_paymentRequestPurchase", "payment_paymentRequestRestore", "payment_redeemCode",
        "payment_isPaymentEnabled", "payment_providerInitialized", "payment_isProviderInitialisationInProgress",
        "payment_walletFetched", "payment_isPaymentPurchaseLimitReached", "payment_isRestoreAutomatic",
        "payment_isPurchasePending", "payment_getCatalog", "payment_verifyReward", "payment_reportReward",
        "payment_getVerifiedRewards", "xpromo_getStickerSpriteName", "xpromo_isStickerLoaded",
        "xpromo_isStickerBeingLoaded", "xpromo_loadSticker", "initGameCenter", "getLeaderboardScoresForPlayers",
        "getLeaderboardScoresForRange", "showLeaderboards", "showAchievements", "postHighscore",
        "unlockAchievement", "addLocalNotificationAfter", "removeLocalNotification", "removeAllLocalNotifications",
        "setNotificationsEnabled", "enableMotion", "isMotionEnabled", "toggleNFC", "showGdprStartupDialogs",
        "showPrivacyInfo", "checkApprater", "answerApprater", "isSystemRatingPromptSupported",
        "showSystemRatingPrompt", "requestExit", "saveLevel", "saveLuaFile"};
    return names;
}

// The natives a program may call, in the table's order.
const std::vector<std::string>& callable() {
    // Built on the first use and then fixed. call() picks by index modulo this list's size, so
    // adding or leaving out a native changes which calls a saved input makes.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* name : gamelua::NATIVE_NAMES)
            if (!leftOut().count(name)) out.push_back(name);
        return out;
    }();
    return names;
}

// Turns input bytes into Lua source text, not into values: what the methods return is pasted into
// a program and compiled later.
class Bytes : public gamefuzz::Choices {
public:
    using Choices::Choices;
    std::string number() {
        static const char* const ODD[] = {"0",   "1",    "-1",   "0.5",  "2",     "10",   "100",  "3.3",
                                          "1e-7", "-0.02", "5",   "-7.25", "0.1",  "40",   "-40",  "1000",
                                          "3000", "-3000", "3010", "30",   "20",    "36",   "255",  "65535",
                                          "1e20",  "3001"};
        return Choices::number(ODD);
    }
    std::string text() {
        // The single quotes are part of each entry, so it lands in the program as a Lua string
        // literal. With 20 entries, a draw of 23 picks index 3, 'beam1'.
        static const char* const TEXTS[] = {
            "'ball'",  "'post1'", "'post2'", "'beam1'",        "'crate1'",      "'cube1'",        "'ground'",
            "'new'",   "'j'",     "''",      "'meadow'",       "'levels/level2'", "'levels/level1'", "'x.lua'",
            "'settings'", "'../../outside'", "'WOOD_CRATE'", "'BALL_RED'",   "'spr'",          "'a.dat'"};
        return TEXTS[next() % (sizeof TEXTS / sizeof *TEXTS)];
    }
    // Of the ten cases three give a number and two a text, so plain arguments are the most
    // frequent. depth counts the joint tables around this value.
    std::string value(int depth = 0) {
        switch (next() % 10) {
            case 0: case 1: case 2: return number();
            case 3: case 4: return text();
            case 5: return next() % 2 ? "true" : "false";
            case 6: return "nil";
            case 7:
                // Ends the recursion through the r field: depths 0 and 1 may open a joint table,
                // depth 2 gives an empty one, so at most two are nested.
                if (depth > 1) return "{}";
                // The elements of a braced list are evaluated from left to right, so the draws
                // follow the written order. Joined with + they would have no fixed order, and one
                // input could give different programs under different compilers.
                return gamefuzz::cat({"{type = ", number(),         ", name = ", text(),           ", end1 = ",
                                      text(),     ", end2 = ",      text(),      ", x1 = ",        number(),
                                      ", y1 = ",  number(),         ", x2 = ",   number(),         ", y2 = ",
                                      number(),   ", frequency = ", number(),    ", coordType = ", number(),
                                      ", r = ",   value(depth + 1), "}"});
            case 8: {
                // Drawn before the name and the sizes, as the same text is used twice below: as
                // the shape's points and as the block table's first array element.
                std::string points = "{";
                // n is drawn once, before any coordinate, and gives 0 to 5 points; with 0 the
                // shape is an empty table. Lua accepts the comma left after the last point.
                for (unsigned i = 0, n = next() % 6; i < n; ++i)
                    points += gamefuzz::cat({"{x = ", number(), ", y = ", number(), "}, "});
                points += "}";
                return gamefuzz::cat({"{name = ", text(), ", x = ", number(), ", y = ", number(), ", w = ", number(),
                                      ", h = ", number(), ", definition = ", text(),
                                      ", block = {materials = {m = {density = ", number(), "}}, shapes = {s = ", points,
                                      "}}, fixtures = {{shape = 's', material = 'm'}}, ", points, "}"});
            }
            default: return gamefuzz::cat({"{", text(), ", ", number(), "}"});
        }
    }
};

// Writes one call as Lua text, such as name(1, 'ball', nil): two draws choose the native, one the
// number of arguments, and the rest fill them.
std::string call(Bytes& in) {
    const std::vector<std::string>& names = callable();
    const unsigned high = in.next();  // read apart: the operands of | have no order
    // Two draws, because a single byte could reach only the first 256 names. Draws of 1 and 4 make
    // 260 before the modulo.
    const unsigned pick = (high << 8 | in.next()) % names.size();
    std::string out = names[pick] + "(";
    // 0 to 12 arguments, whatever the native expects, so missing, surplus and wrongly typed ones
    // all occur.
    for (unsigned i = 0, n = in.next() % 13; i < n; ++i) out += (i ? ", " : "") + in.value();
    return out + ")";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process and must finish before the kept game is set up, which uses this folder
    // and the paths set here.
    static const std::string root = [] {
        // A writable array, since mkdtemp puts the chosen name over the X's.
        char pattern[] = "/tmp/game-natives-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return std::string();
        const std::string path = std::string(dir) + "/";
        // Parents stand before their children: mkdir makes one level at a time.
        for (const char* folder : {"appdata", "bundle", "bundle/data", "bundle/data/scripts", "bundle/data/levels"})
            mkdir((path + folder).c_str(), 0777);
        std::vector<uint8_t> key;
        gamelua::detail::writeBundleKey(key);
        const std::string sample = std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/data/";
        for (const std::string file : SAMPLE_FILES) {
            std::ifstream in(sample + file, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Every file becomes a bundle of its own with one entry under the bare name:
            // "scripts/menu.lua" is stored as "menu.lua".
            const std::vector<uint8_t> packed =
                bundlepack::packBundle({{file.substr(file.rfind('/') + 1), text}}, key);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before anything reads it.
            std::ofstream(path + "bundle/data/" + file, std::ios::binary)
                .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        }
        io::setAppDataPath(path + "appdata/");
        io::setBundlePath(path + "bundle/");
        return path;
    }();
    // Without a temporary folder every input ends here, before a game could be set up on a wrong
    // base path.
    if (root.empty()) return 0;
    static gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        bare.os.basePath = root + "bundle/";
        GameLuaSetup setup;
        setup.scriptPath = "scripts";
        setup.levelPath = "levels";
        setup.deviceModel = "ipad";
        GameLua& game = bare.start(setup);
        game.loadGameLogic("scripts/gamelogic.lua");
    });
    const gamefuzz::ReusedGame::Input input = kept.next();
    GameLua& game = input.game();
    Bytes in(data, size);
    // The first draw picks the level, before any call is generated: 5 gives level 3.
    kept.bare.run("startLevel(" + std::to_string(1 + in.next() % 3) + ")");
    int calls = 0;
    // The compiled calls come back as functions named c0, c1 and so on; calls receives their
    // number.
    const lua::LuaTable functions = kept.compileCalls(in, 60, call, calls);
    for (int i = 0; i < calls; ++i) {
        kept.bare.call(functions, "c" + std::to_string(i));
        // An update follows the 8th, 16th and later eighth calls. A full 60 calls get 7 updates,
        // and fewer than 8 get none.
        if (i % 8 == 7) {
            // An engine exception ends only this update and the remaining calls still run; any
            // other type escapes and counts as a finding.
            try {
                game.update(1.0f / 30);
            } catch (const lang::Exception&) {
            }
        }
    }
    return 0;
}

// The dynamic sprite-sheet handler over fixture sheets in the bundle: counts per
// file, queued and delayed releases, profile paths, name lists, the queue
// natives, errors, and release of everything when the game goes.
#include "GameLuaFixture.h"

#include <FixtureWriter.h>

#include <GameLua/DynamicHandler.h>
#include <game/SpriteSheet.h>

namespace gameluatest {
namespace {

using gametest::chunkFile;
using gametest::compChunk;
using gametest::sprtChunk;

// Scripts act on the Lua table dyn and the results are read from C++: the counts in the handler
// and the sheets held by resources. SetUp writes the sheets first, then creates the handler with a
// selector that sends every name to the ipad folder. Requirements are declared with addreq, which
// already builds the paths, so another selector has to be set before it. They are then loaded at
// once with load, or queued with queueload and read by loadqueued. release drops them at once,
// delayrelease at the next load.
struct Handler : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        mkdir((dir / "bundle/images").c_str(), 0777);
        // Both the profile folder and its subfolder get a p.png, since every sheet names its image
        // plainly as p.png, wherever the sheet lies.
        for (const char* profile : {"ipad", "phone"}) {
            mkdir((dir / (std::string("bundle/images/") + profile)).c_str(), 0777);
            mkdir((dir / (std::string("bundle/images/") + profile + "/more")).c_str(), 0777);
            iotest::writeFile(dir / (std::string("bundle/images/") + profile + "/p.png"), "png");
            iotest::writeFile(dir / (std::string("bundle/images/") + profile + "/more/p.png"), "png");
        }
        // Each sheet holds one sprite named after its file, ".x" appended.
        for (const char* name : {"s", "t", "u", "a", "b", "c", "d", "e", "more/t"}) sheet("ipad", name);
        // The compo is built from s.x, so a test that loads hero has to load sheet s as well.
        iotest::writeFile(dir / "bundle/images/ipad/hero.dat",
                          chunkFile("VX4T", {compChunk({{"hero", {{"s.x", 0, 0}}, {}}})}));
        run("createDynamicHandler('dyn')\n"
            "dyn.setselector(function(name) return 'ipad' end)");
    }
    void sheet(const std::string& profile, const std::string& name) {
        iotest::writeFile(dir / ("bundle/images/" + profile + "/" + name + ".dat"),
                          chunkFile("VX4T", {sprtChunk("p.png", {{name + ".x", 0, 0, 4, 4, 2, 2}})}));
    }
    DynamicHandler& handler() { return *game->dynamicHandler; }
    // The key is the file name without folder and extension: images/ipad/more/t.dat is held as t.
    game::SpriteSheet* held(const char* key) { return resources->getSpriteSheet(key); }
    // Gives -1 for a path without an entry, which keeps it apart from 0, an entry that no loaded
    // requirement uses now. It looks in the ipad folder only.
    int count(const std::string& name) {
        const auto it = handler().getAssets().find("images/ipad/" + name + ".dat");
        return it == handler().getAssets().end() ? -1 : it->second.refCount;
    }
};

TEST_F(Handler, SharedSheetsLoadOnceAndGoWithTheLastRequirement) {
    run("dyn.addreq({A = {sheets = {'s', 'a'}}, B = {sheets = {'s'}, compos = {'hero'}}, note = 'not a table'})\n"
        "dyn.queueload({'A', 'B'})");
    EXPECT_EQ(resources->getQueuedCount(), 3u);  // s, a, hero: s once
    // The count rises when a requirement is queued, before any file is read: A and B add one each.
    EXPECT_EQ(count("s"), 2);
    run("n = dyn.loadqueued()");
    EXPECT_EQ(number("n"), 3);
    ASSERT_NE(held("s"), nullptr);
    EXPECT_NE(held("a"), nullptr);
    ASSERT_NE(resources->getCompoSprite("hero"), nullptr);
    run("dyn.release('A')");
    EXPECT_NE(held("s"), nullptr);
    EXPECT_EQ(held("a"), nullptr);
    run("dyn.release({'B'})");
    EXPECT_EQ(held("s"), nullptr);
    EXPECT_EQ(resources->getCompoSprite("hero"), nullptr);
    // The entry outlives the release with its kind; only the count and the loaded sheet go.
    EXPECT_EQ(handler().getAssets().at("images/ipad/hero.dat").kind, DynamicHandler::COMPO_SPRITE_SET);
    EXPECT_TRUE(handler().getLoadedRequirements().empty());
}

TEST_F(Handler, ADelayedReleaseGoesAtTheNextLoadBeforeItsNewFiles) {
    // B's "more/t" has the key of A's "t": it can only be read once t has gone.
    run("dyn.addreq({A = {sheets = {'s', 't'}}, B = {sheets = {'s', 'more/t'}}})\n"
        "dyn.load('A')");
    game::SpriteSheet* s = held("s");
    ASSERT_NE(s, nullptr);
    run("dyn.delayrelease('A')");
    // The count drops at once, while the sheet itself stays.
    EXPECT_EQ(count("t"), 0);
    EXPECT_NE(held("t"), nullptr);  // pending until the next load
    // Loading B takes s from 0 back to 1 before the pending releases are carried out, so s stays.
    // t is still at 0 and goes, which frees its key for more/t.
    run("dyn.load('B')");
    EXPECT_EQ(held("s"), s);  // never released: the same sheet object
    ASSERT_NE(held("t"), nullptr);
    EXPECT_NE(resources->getSprite("more/t.x"), nullptr);
    EXPECT_EQ(resources->getSprite("t.x"), nullptr);
}

TEST_F(Handler, LoadingTwiceCountsOnce) {
    // A requirement already loaded is passed over, even when one list names it twice.
    run("dyn.addreq({A = {sheets = {'s'}}}) dyn.load('A') dyn.load({'A', 'A'})");
    EXPECT_EQ(count("s"), 1);
    run("dyn.release('A') dyn.release('A') dyn.release('unknown') dyn.load('unknown')");
    EXPECT_EQ(count("s"), 0);
    EXPECT_EQ(held("s"), nullptr);
}

TEST_F(Handler, PathsJoinImagePathProfileAndName) {
    // The selector gets each name as the script wrote it, without .dat added. A list ends at the
    // first value that is neither a string nor a number, so false hides late from both the
    // selector and the paths.
    run("seen = {}\n"
        "dyn.setselector(function(name) seen[#seen + 1] = name return name == 'x' and 'phone' or 'ipad' end)\n"
        "dyn.addreq({M = {sheets = {'menu', 'menu.dat', 'x', 7}, compos = {'c', false, 'late'}}})\n"
        "dyn.addreq({M = {sheets = {'menu'}}})");
    std::vector<std::string> paths;
    for (const DynamicAsset& a : handler().getRequirements().at("M")) paths.push_back(a.path + ":" + std::to_string(a.kind));
    // A second addreq for M appends and keeps duplicates, hence three entries for menu.dat. The
    // extension is added only where it is missing. After the colon stands the kind, 1 for a sheet
    // and 2 for a compo.
    EXPECT_EQ(paths, (std::vector<std::string>{"images/ipad/menu.dat:1", "images/ipad/menu.dat:1",
                                               "images/phone/x.dat:1", "images/ipad/7.dat:1", "images/ipad/c.dat:2",
                                               "images/ipad/menu.dat:1"}));
    run("seen = _G.table.concat(seen, ',')");
    EXPECT_EQ(text("seen"), "menu,menu.dat,x,7,c,menu");
}

TEST_F(Handler, LoadQueuedTakesACount) {
    run("dyn.addreq({Q = {sheets = {'a', 'b', 'c', 'd', 'e'}}}) dyn.queueload('Q')\n"
        "two = dyn.loadqueued(2)");
    EXPECT_EQ(number("two"), 2);
    EXPECT_EQ(resources->getQueuedCount(), 3u);
    EXPECT_NE(held("b"), nullptr);
    EXPECT_EQ(held("c"), nullptr);
    // A count below 1 reads nothing and comes back cut towards zero: -2.5 gives -2.
    run("none = dyn.loadqueued(0) negative = dyn.loadqueued(-2.5)");
    EXPECT_EQ(number("none"), 0);
    EXPECT_EQ(number("negative"), -2);
    EXPECT_EQ(resources->getQueuedCount(), 3u);
    // Asking for more than is queued returns the number really read, 3 of 10.
    run("rest = dyn.loadqueued(10) empty = dyn.loadqueued()");
    EXPECT_EQ(number("rest"), 3);
    EXPECT_EQ(number("empty"), 0);
    EXPECT_NE(held("e"), nullptr);
    // A numeric string is refused, not converted.
    EXPECT_EQ(errorOf("dyn.loadqueued('2')").rfind("Excepted type NUMBER at stack position 1", 0), 0u);
}

TEST_F(Handler, LoadOfNothingStillReleasesAndRunsTheQueue) {
    run("dyn.addreq({A = {sheets = {'t'}}}) dyn.load('A') dyn.delayrelease('A')");
    // Queued past the handler: load runs the whole queue, not just the files of its own
    // requirements.
    resources->queueSpriteSheet("images/ipad/u.dat");
    run("dyn.load({})");
    EXPECT_EQ(held("t"), nullptr);
    EXPECT_NE(held("u"), nullptr);
    EXPECT_EQ(resources->getQueuedCount(), 0u);
}

TEST_F(Handler, NameListsAndArgumentErrors) {
    DynamicHandler* first = game->dynamicHandler.ptr();
    // The number 5 finds the key '5', and true ends the list, so b is never reached.
    run("dyn.addreq({a = {sheets = {'a'}}, ['5'] = {sheets = {'b'}}, b = {sheets = {'c'}}})\n"
        "dyn.load({'a', 5, true, 'b'})");
    EXPECT_EQ(handler().getLoadedRequirements(), (std::set<std::string>{"5", "a"}));
    struct Case {
        const char* call;
        const char* message;
    };
    // A lone number is refused, although a number inside a list counts as a name.
    const Case cases[] = {
        {"dyn.load(5)", "Excepted type STRING at stack position 1"},
        {"dyn.release()", "Excepted type TABLE at stack position 1"},
        {"dyn.queueload(true)", "Excepted type TABLE at stack position 1"},
        {"dyn.addreq('A')", "Excepted type TABLE at stack position 1"},
        {"dyn.setselector('ipad')", "Excepted type FUNCTION at stack position 1"},
        {"createDynamicHandler('other')", "Dynamic asset handler already initialized"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf(c.call);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.call << ": " << message;
    }
    EXPECT_EQ(game->dynamicHandler.ptr(), first);  // the first handler stays
    EXPECT_TRUE(game->isNil("other"));
}

TEST_F(Handler, SelectorFailuresStopAddreqWhereTheyHappen) {
    run("dyn.setselector(function(name) if name == 'bad' then return 5 end return 'ipad' end)");
    EXPECT_NE(errorOf("dyn.addreq({R = {sheets = {'a', 'bad', 'b'}}})"), "no exception");
    // Nothing is rolled back: the entry for a, added before the failure, stays, and b is never
    // asked about.
    EXPECT_EQ(handler().getRequirements().at("R").size(), 1u);
    run("dyn.setselector(function(name) _G.error('no profile for ' .. name) end)");
    EXPECT_NE(errorOf("dyn.addreq({S = {sheets = {'a'}}})").find("no profile for a"), std::string::npos);
}

TEST_F(Handler, MissingFilesFailTheLoadWithTheirCountsKept) {
    run("dyn.addreq({M = {sheets = {'a', 'absent'}}})");
    EXPECT_NE(errorOf("dyn.load('M')"), "no exception");
    // Counting and marking as loaded come before reading, so the failed read leaves both in place.
    EXPECT_EQ(count("absent"), 1);
    EXPECT_EQ(handler().getLoadedRequirements().count("M"), 1u);
}

TEST_F(Handler, ReloadReadsEveryFileAgain) {
    run("dyn.addreq({A = {sheets = {'s'}}, B = {sheets = {'t'}, compos = {'hero'}}})\n"
        "dyn.load({'A', 'B'}) dyn.delayrelease('B')");
    game::SpriteSheet* s = held("s");
    run("dyn.reload() dyn.printloaded()");
    EXPECT_NE(held("s"), nullptr);
    // The old pointer is only compared, never followed, because reload has replaced that sheet.
    EXPECT_NE(held("s"), s);
    EXPECT_NE(held("t"), nullptr);  // count 0, loaded again too
    EXPECT_NE(resources->getCompoSprite("hero"), nullptr);
}

TEST_F(Handler, TheGameReleasesEverythingWhenItGoes) {
    // B waits for its release when the game goes, so t has to be dropped along with the sheets
    // still in use.
    run("dyn.addreq({A = {sheets = {'s'}, compos = {'hero'}}, B = {sheets = {'t'}}})\n"
        "dyn.load({'A', 'B'}) dyn.delayrelease('B') keep = dyn.load");
    ASSERT_NE(held("s"), nullptr);
    lua::LuaTable keep = game->get<lua::LuaTable>("this");  // the game's table outlives the object
    game = nullptr;
    EXPECT_EQ(held("s"), nullptr);
    EXPECT_EQ(held("t"), nullptr);
    EXPECT_EQ(resources->getCompoSprite("hero"), nullptr);
    // A method kept by a script refuses to run instead of reaching the freed handler.
    lua::LuaStackGuard guard(state.ptr());
    keep.push();
    lua_getfield(state->getLuaState(), -1, "keep");
    EXPECT_THROW(state->call(0, 0), lang::Exception);
}

}  // namespace
}  // namespace gameluatest

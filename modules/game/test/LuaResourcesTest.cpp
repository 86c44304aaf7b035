// "res" driven from Lua scripts over fixture files, a recording context, the null
// sound driver and the URL launcher's recorder.
#include <cstring>
#include <memory>

#include <audio/AudioOutput.h>
#include <audio/CompositeAudioClip.h>
#include <game/LuaResources.h>
#include <game/SystemFont.h>
#include <launcher/UrlLauncher.h>
#include <lua/test/LuaTestSupport.h>

#include "AudioFixtures.h"
#include "FixtureWriter.h"
#include "GameTestSupport.h"
#include "TextFixtures.h"

using namespace gametest;

namespace {

// Runs short Lua scripts against the "res" object and checks the outcome from both sides: by
// assert inside the script and by looking at the C++ registry, the draw log or the log records
// afterwards. SetUp writes the fixture files into a temporary bundle, creates the object and loads
// one sheet and one composite set, so each test starts with the sprite "star" and the composite
// "hero". Scripts that should fail go through scriptError(), which turns the exception into its
// message. Globals set by one run() are still there for the next, which some tests use to carry
// handles over.
const char* FONT = R"({"meta": {"type": "font"}, "image": "glyphs.png", "leading": 0, "tracking": 1, "chars": [
    {"codePoint": 72, "x": 0, "y": 0, "width": 10, "height": 14, "baseline": 12},
    {"codePoint": 105, "x": 10, "y": 0, "width": 4, "height": 16, "baseline": 12}]})";

class LuaResourcesTest : public lua::test::LuaTest {
protected:
    // The order matters: the base class provides the Lua state, the files must exist before a
    // script loads them, and the object must exist before a script can name "res".
    void SetUp() override {
        LuaTest::SetUp();
        bundle.write("res/p.png", "png");
        bundle.write("res/fonts/glyphs.png", "png");
        bundle.write("res/fonts/title.font.json", FONT);
        // "star" is 8 x 6 with its pivot at (4, 3). "hero" uses it twice, at (10, 0) and at (0,
        // 5), so its two parts share one name and differ by position.
        bundle.write("res/s.dat", chunkFile("VX4T", {sprtChunk("p.png", {{"star", 0, 0, 8, 6, 4, 3}}),
                                                     compChunk({{"hero", {{"star", 10, 0}, {"star", 0, 5}}, {}}})}));
        // The text blocks follow the order of the languages: the id "hi" reads "Hi" in en_EN and
        // "H" in de_DE. The different lengths let a test tell by the number of glyphs which
        // language was drawn.
        bundle.write("res/texts.dat",
                     chunkedTexts({ldat({"en_EN", "de_DE"}), lids({"hi"}), txgp({"Hi"}), txgp({"H"})}));
        // One second of a constant mono sample: 44100 values at 44100 Hz.
        bundle.write("res/beep.wav", wav16(std::vector<int16_t>(44100, 1000), 1, 44100));
        object.reset(new game::LuaResources(state.get(), context.ptr()));
        run("res.setPath('res') res.createSpriteSheet('s.dat') res.createCompoSpriteSet('s.dat')");
    }
    void TearDown() override {
        // The object was built on the Lua state, so it goes before the base class takes the state
        // down.
        object.reset();
        LuaTest::TearDown();
    }
    game::Resources& res() { return object->getResources(); }
    // The message of the exception a script raises; "no exception" when it runs through.
    std::string scriptError(const std::string& code) {
        try {
            run(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no exception";
    }

    Bundle bundle;
    lang::Ptr<RecordingContext> context = new RecordingContext;
    std::unique_ptr<game::LuaResources> object;
};

// Each row gives the rectangle expected in the draw log. With 'BOTTOM' alone the top is 20 - 6 =
// 14, while x still follows the pivot: 10 - 4 = 6. A width of 64 without a height is ignored and
// the sprite keeps its 8 x 6.
TEST_F(LuaResourcesTest, DrawSpriteTakesFieldAndMethodCallsAndBothSizes) {
    struct Case {
        const char* script;
        float x, y, width, height;
    } cases[] = {
        {"res.drawSprite('star', 10, 20)", 6, 17, 8, 6},  // the pivot (4, 3) lies at the point
        {"res:drawSprite('star', 10, 20)", 6, 17, 8, 6},
        {"res.drawCompoSprite('star', 10, 20)", 6, 17, 8, 6},
        {"res.drawSprite('star', 10, 20, 'TOP', 'LEFT', 64, 32)", 10, 20, 64, 32},
        {"res:drawSprite('star', 10, 20, 'TOP', 'LEFT', 64, 32)", 10, 20, 64, 32},
        {"res.drawSprite('star', 10, 20, 'TOP', 'LEFT', 64)", 10, 20, 8, 6},
        {"res.drawSprite('star', 10, 20, 'BOTTOM')", 6, 14, 8, 6},
    };
    for (const Case& c : cases) {
        // The images write to the same log for the whole test, so it is emptied before each
        // script; otherwise the count of one and the index 0 below would refer to earlier rows.
        context->draws->clear();
        run(c.script);
        ASSERT_EQ(context->draws->size(), 1u) << c.script;
        const DrawCall& d = context->draws->at(0);
        EXPECT_EQ((std::vector<float>{d.x, d.y, d.width, d.height}), (std::vector<float>{c.x, c.y, c.width, c.height}))
            << c.script;
    }
    EXPECT_NE(scriptError("res.drawSprite('star', 1, 2, 'MIDDLE')").find("Invalid anchor: MIDDLE"), std::string::npos);
}

TEST_F(LuaResourcesTest, SpriteMetricsClipAndComposites) {
    // Positions count from 0 in getCompoSpriteEntry, while the table from getCompoSpriteData is an
    // ordinary Lua array from 1, whose rows hold the name, x and y: data[2][3] is the 5 of the
    // second part. Unknown names and positions give nil instead of an error. In setClipRect a NaN
    // counts as 0, and oversized edges are cut to what an int can hold.
    run(R"(
        local w, h = res.getSpriteBounds('star') assert(w == 8 and h == 6)
        local px, py = res:getSpritePivot('star') assert(px == 4 and py == 3)
        local x, y, cw, ch = res.getClipRect()
        assert(x == -10000 and y == -10000 and cw == 20000 and ch == 20000)
        res.setClipRect(1, 2, 3, 4)
        x, y, cw, ch = res.getClipRect() assert(x == 1 and y == 2 and cw == 3 and ch == 4)
        -- Edges beyond the int range: the whole plane, with a width and height that fit.
        res.setClipRect(-1e30, -1e30, 2e30, 1/0)
        x, y, cw, ch = res.getClipRect() assert(x < -1e9 and y < -1e9 and cw > 2e9 and ch > 2e9)
        res.setClipRect(0/0, 0, 0/0, 5)
        x, y, cw, ch = res.getClipRect() assert(x == 0 and cw == 0 and ch == 5)
        res.setClipRect(1, 2, 3, 4)
        local e = res.getCompoSpriteEntry('hero', 0)
        assert(e.name == 'star' and e.x == 10 and e.y == 0 and e.flipX == false and e.visible == true)
        assert(res.getCompoSpriteEntry('hero', 'nope') == nil)
        assert(res.getCompoSpriteEntry('hero', 2) == nil and res.getCompoSpriteEntry('hero', -1) == nil)
        assert(res.getCompoSpriteEntry('nobody', 0) == nil)
        local data = res.getCompoSpriteData('hero')
        assert(#data == 2 and data[2][1] == 'star' and data[2][3] == 5)
        assert(res.getCompoSpriteData('nobody') == nil)
        local l, t, r, b = res.getCompoSpriteBounds('hero') assert(r - l > 0 and b - t > 0)
        res.setCompoSpriteEntry('hero', 'star', {flipX = true})
    )");
    // Lua passes x, y, width and height, but the rectangle keeps its edges: right is 1 + 3 = 4 and
    // bottom is 2 + 4 = 6. The script set this clip again after the extreme ones for this check.
    EXPECT_EQ(context->getDrawState().scissorRect, gr::Rect(1, 2, 4, 6));
    const game::CompoSprite::Entry* part = res().getCompoSprite("hero")->getSpriteEntry("star");
    // The script's boolean flipX is stored as a factor of -1. Fields absent from the table keep
    // their values, which the next three checks confirm.
    EXPECT_EQ(part->flipX, -1.f);
    EXPECT_EQ(part->flipY, 1.f);
    EXPECT_EQ(part->scaleX, 1.f);
    EXPECT_TRUE(part->visible);
    bool logged = false;
    // Several records may have been logged by now, so the loop looks for one with this level and
    // text instead of relying on its place.
    for (const lang::log::Record& r : logs.records)
        logged |= r.level == lang::log::ERROR && r.message == "Could not find composprite (for get): nobody";
    EXPECT_TRUE(logged);
    // Position 5 is past the two parts and 'nobody' is no composite. Both calls must return
    // without an error and leave the parts of "hero" as they were.
    run("res.setCompoSpriteEntry('hero', 5, {x = 99}) res.setCompoSpriteEntry('nobody', 0, {x = 99})");
    for (size_t i = 0; i < 2; ++i) EXPECT_NE(res().getCompoSprite("hero")->getEntry(i)->x, 99.f);
}

TEST_F(LuaResourcesTest, RenamingAPartByPositionRenamesThatPartWhenTwoShareAName) {
    // Both parts of "hero" are named "star"; the name index holds the later one.
    struct Case {
        int position, other;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        // Loads the set afresh, since the previous round renamed a part and moved it to x 99. The
        // checks below need both parts to be called "star" again.
        run("res.createCompoSpriteSet('s.dat', true)");
        run("res.setCompoSpriteEntry('hero', " + std::to_string(c.position) + ", {name = 'star#2', x = 99})");
        const game::CompoSprite* hero = res().getCompoSprite("hero");
        const game::CompoSprite::Entry* renamed = hero->getEntry(static_cast<size_t>(c.position));
        const game::CompoSprite::Entry* other = hero->getEntry(static_cast<size_t>(c.other));
        EXPECT_EQ(renamed->name, "star#2") << c.position;
        EXPECT_EQ(renamed->x, 99.f) << c.position;
        // A new name must not trigger a new sprite lookup: no sprite is called "star#2", and the
        // part goes on showing "star".
        EXPECT_EQ(renamed->sprite.ptr(), res().getSprite("star")) << c.position;
        EXPECT_EQ(other->name, "star") << c.position;
        EXPECT_NE(other->x, 99.f) << c.position;
        EXPECT_EQ(hero->getSpriteEntry("star#2"), renamed) << c.position;
        // The index held position 1 under "star". Renaming that part takes the key away, so the
        // lookup gives null although position 0 still bears the name. Renaming position 0 leaves
        // the key on position 1, which is the other part.
        EXPECT_EQ(hero->getSpriteEntry("star"), c.position == 1 ? nullptr : other) << c.position;
    }
}

TEST_F(LuaResourcesTest, FontsAndTexts) {
    // The metrics follow from the two glyphs of the fixture font. 'Hi' is 10 + 1 + 4 = 15 wide,
    // tracking included. The height is the largest ascent, 12, plus the largest descent, 16 - 12 =
    // 4 from the 'i', which makes 16.
    run(R"(
        res.createBitmapFont('fonts/title.font.json')
        res.useFont('title.font')
        assert(res.getFontHeight() == 16 and res.getFontMaxAscending() == 12 and res.getFontMaxDescending() == 4)
        assert(res.getStringWidth('Hi') == 15 and res.getFontTracking() == 1 and res.getFontLeading() == 0)
        res.createTextGroupSet('texts.dat')
        res.loadLocale('texts', 'de_DE')
        res.useLocale('de_DE')
        assert(res.getLocale() == 'de_DE' and res.getString('texts', 'hi') == 'H')
        res.drawString('texts', 'hi', 5, 6)
        res.drawString('none', 'Hi', 5, 6, 'BASELINE', 'RIGHT')
        local fonts = res.getAvailableSystemFonts()
        local found = false
        for i = 1, #fonts do found = found or fonts[i] == 'DejaVuSans' end
        assert(found)
        res.createSystemFont('ui', 'DejaVuSans', 24, 255, 255, 0, 0)
        res.createSystemFontWithStroke('outlined', 'DejaVuSans', 12, 255, 0, 0, 255, 0, 2, 255, 0, 0, 0)
        res.releaseFont('fonts/title.font.json')
        res.releaseTextGroupSet('texts.dat')
    )");
    // The first string is the German "H", one glyph. The set 'none' does not exist, so the key
    // 'Hi' itself is drawn as two glyphs, giving three draws in all.
    ASSERT_EQ(context->draws->size(), 3u);
    // Index 1 is the 'H' of the second string: right alignment moves it left by the full width of
    // 15, and the baseline anchor moves it up by its ascent of 12.
    EXPECT_EQ(context->draws->at(1).x, 5.f - 15.f);
    EXPECT_EQ(context->draws->at(1).y, 6.f - 12.f);
    auto* ui = dynamic_cast<game::SystemFont*>(res().getFont("ui"));
    ASSERT_NE(ui, nullptr);
    const game::LabelPool::Key key = ui->keyOf("x");
    // The four colour arguments come in the order alpha, red, green, blue: 255, 255, 0, 0 packs to
    // 0xFFFF0000.
    EXPECT_EQ(static_cast<uint32_t>(key.colorARGB), 0xFFFF0000u);
    EXPECT_EQ(key.size, 24);
    EXPECT_EQ(key.style, 0);
    EXPECT_EQ(key.strokeWidth, 0);
    auto* outlined = dynamic_cast<game::SystemFont*>(res().getFont("outlined"));
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->keyOf("x").strokeWidth, 2);
    EXPECT_EQ(static_cast<uint32_t>(outlined->keyOf("x").colorARGB), 0xFF0000FFu);
    // The release calls were given the file path, yet the font and the text set are registered
    // under the shorter names checked here.
    EXPECT_EQ(res().getFont("title.font"), nullptr);
    EXPECT_EQ(res().getTextGroupSet("texts"), nullptr);
    EXPECT_EQ(scriptError("res.createSystemFont('x', 'NoSuchFont', 12, 255, 0, 0, 0)"),
              "Font NoSuchFont is not available.");
}

TEST_F(LuaResourcesTest, SoundByHandleOrName) {
    // The script passes the volume first and the track second, the reverse of
    // Resources::setTrackVolume.
    EXPECT_EQ(scriptError("res.setTrackVolume(1, 0)"),
              "Trying to set track volume but no audio output has been created");
    EXPECT_EQ(scriptError("res.getTrackVolume(0)"), "Trying to get track volume but no audio output has been created");
    // The handle is a global on purpose, because a later script stops the sound with it. Playing
    // an unknown clip still returns a value that isAudioPlaying accepts and answers with false.
    run(R"(
        assert(res.isAudioPlaying('beep') == false)
        res.createAudioOutput(2, 16, 44100)
        assert(res.startAudioOutput() == true)
        res.createAudio('beep.wav', 'beep')
        res.createAudio('beep.wav', 'mem', false)
        handle = res.playAudio('beep')
        assert(type(handle) == 'userdata' and res.isAudioPlaying(handle) and res.isAudioPlaying('beep'))
        assert(res.isAudioPlaying({}) == false and res.isAudioPlaying(nil) == false)
        looped = res.playAudio('mem', 0.5, true, 3)
        res.pauseAudio(looped) res.resumeAudio('mem')
        missing = res.playAudio('nothing')
        assert(res.isAudioPlaying(missing) == false)
        res.setTrackVolume(0.25, 3)
        assert(res.getTrackVolume(3) == 0.25)
        res.setMasterVolume(0.5)
        res.createCompositeAudio('both', {'beep', 'missing', 'mem', 7, {}, 'beep'})
    )");
    audio::AudioOutput* output = res().getAudioOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->getPlayingCount(0), 1);
    EXPECT_EQ(output->getPlayingCount(3), 1);
    EXPECT_EQ(object->getMasterVolume(), 0.5f);
    auto* both = dynamic_cast<audio::CompositeAudioClip*>(res().getAudio("both"));
    ASSERT_NE(both, nullptr);
    // From the list, 'missing' and 7 name no clip and are skipped, and the empty table ends the
    // reading, so the last 'beep' is not reached. That leaves 'beep' and 'mem'.
    EXPECT_EQ(both->getParts().size(), 2u) << "unknown names skipped, the table ends the list";
    run("res.stopAudio(handle) res.stopAudio('mem') assert(not res.isAudioPlaying(handle)) res.stopAllAudio()"
        " res.releaseAudio('beep') res.stopAudioOutput()");
    EXPECT_EQ(res().getAudio("beep"), nullptr);
}

TEST_F(LuaResourcesTest, OpenUrlReachesTheLauncher) {
    // The destructor uninstalls the recorder however the test is left, by a failed assertion or an
    // exception too. Otherwise the launcher would keep a pointer to a local that is gone.
    struct Installed {
        platform::UrlLauncher::Recorder recorder;
        Installed() { platform::UrlLauncher::setRecorder(&recorder); }
        ~Installed() { platform::UrlLauncher::setRecorder(nullptr); }
    } installed;
    run("assert(res.openURL('https://example.org/a') == true)");
    EXPECT_EQ(installed.recorder.opened, (std::vector<std::string>{"https://example.org/a"}));
    // The recorder's answer becomes the result of openURL, so a refused launch reaches the script
    // as false and not as an error.
    installed.recorder.answer = false;
    run("assert(res.openURL('https://example.org/b') == false)");
}

TEST_F(LuaResourcesTest, ArgumentTypesAreCheckedWithoutHarm) {
    EXPECT_NE(scriptError("res.releaseSpriteSheet('s', 1)").find("Excepted type BOOLEAN at stack position 2 but found NUMBER"),
              std::string::npos);
    EXPECT_NE(scriptError("res.createAudio('beep.wav', 'x', 1)").find("Excepted type BOOLEAN at stack position 3 but found NUMBER"),
              std::string::npos);
    // Each either raises an exception or answers as for an unknown name; none may
    // crash, leak or unbalance the stack.
    const char* calls[] = {
        "res.setPath(nil)", "res.createSpriteSheet({})", "res.createBitmapFont(1)", "res.createSystemFont('a')",
        "res.createSystemFontWithStroke('a', 'DejaVuSans', 1, 1, 1, 1, 1, 'x')", "res.createTextGroupSet(nil)",
        "res.createAudioOutput('a', 1, 1)", "res.createAudio()", "res.createCompositeAudio('a', 'b')",
        "res.captureSprite({})", "res.releaseCompoSpriteSet(nil)", "res.releaseFont({})", "res.releaseAudio(2)",
        "res.loadLocale('texts')", "res.useFont(nil)", "res.drawSprite()", "res.drawSprite({}, {}, {})",
        "res.drawSprite('star', 1, 2, 3, 4, 5, 6)", "res.drawString('a', 'b')", "res.setClipRect('a')",
        "res.getString(1, 2)", "res.playAudio(nil)", "res.stopAudio({})", "res.pauseAudio(nil)",
        "res.resumeAudio(true)", "res.isAudioPlaying(res.playAudio)", "res.getSpriteBounds()",
        "res.getSpritePivot(nil, nil)", "res.getCompoSpriteBounds({})", "res.getCompoSpriteData(3)",
        "res.getCompoSpriteEntry('hero', {})", "res.getCompoSpriteEntry('hero', true)",
        "res.setCompoSpriteEntry('hero', 0, 5)", "res.setCompoSpriteEntry('hero', 0, {name = 5, x = 'a'})",
        "res.getStringWidth(nil)", "res.setMasterVolume('loud')", "res.setTrackVolume('a', 'b')",
        "res.getTrackVolume({})", "res.openURL(nil)",
        "res.stopAudio(res.playAudio('x'))",
    };
    for (const char* call : calls) {
        try {
            run(call);
        } catch (const lang::Throwable&) {
        }
        // Checked whether the call raised or returned, with the script as the message, so a call
        // that leaves values on the Lua stack can be told from the others in the list.
        EXPECT_EQ(state->getTop(), startTop) << call;
    }
}

TEST_F(LuaResourcesTest, AfterTheObjectIsGoneMethodsRaiseAnError) {
    // Keeps two references beyond the object's life: the table itself and a bare method taken from
    // it. Both must notice that the native side is gone.
    run("saved = res saved_getLocale = res.getLocale");
    // The Lua state lives on, so the saved values can still be called. TearDown resets the pointer
    // again, which does nothing on an empty one.
    object.reset();
    EXPECT_EQ(scriptError("saved.getLocale()"), "Method called on a destroyed native object");
    EXPECT_NE(scriptError("saved_getLocale()").find("destroyed native object"), std::string::npos);
}

}  // namespace

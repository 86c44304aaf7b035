// The resource registry over fixture files in a temporary bundle: keys, the name
// index and its tie-break, releases, captures, failures and the load queue.
#include <game/Resources.h>
#include <lang/Exception.h>

#include "FixtureWriter.h"
#include "GameTestSupport.h"

using namespace gametest;
using game::Resources;

namespace {

// All sprites share one 4 x 4 area with pivot 2, 2, because these tests are about which sheet a
// name resolves to and not about its geometry.
std::string sheetFile(const std::string& image, const std::vector<std::string>& sprites) {
    std::vector<SpriteRecord> records;
    for (const std::string& s : sprites) records.push_back({s, 0, 0, 4, 4, 2, 2});
    return chunkFile("VX4T", {sprtChunk(image, records)});
}

// The part is stored as a name and resolved when the set is loaded, so a sheet containing it has
// to be registered by then.
std::string compoFile(const std::string& name, const std::string& part) {
    return chunkFile("VX4T", {compChunk({{name, {{part, 0, 0}}, {}}})});
}

// The fixture files overlap on purpose: star is in sheets a and b, moon just in a, and box is both
// a sprite in b and a composite in box.dat. Tie-breaks and hiding can then be tested by changing
// the load order alone.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_.write("res/p.png", "png");
        bundle_.write("res/a.dat", sheetFile("p.png", {"star", "moon"}));
        bundle_.write("res/b.dat", sheetFile("p.png", {"star", "box"}));
        bundle_.write("res/box.dat", compoFile("box", "moon"));
        bundle_.write("res/hero.dat", compoFile("hero", "star"));
        resources_->setPath("res");
    }
    // The owner sheet's key of a sprite name, or "-".
    std::string ownerOf(const std::string& sprite) {
        // The index gives a sheet but not its key, so the key is found by comparing pointers over
        // the registered sheets. The check on s keeps an unknown sprite from matching an entry
        // that holds null.
        game::SpriteSheet* s = resources_->getSpriteSheetOfSprite(sprite);
        for (const auto& e : resources_->getSpriteSheets())
            if (e.second.ptr() == s && s) return e.first;
        return "-";
    }

    Bundle bundle_;
    // The context must be declared before the registry, since the registry's initialiser uses it.
    lang::Ptr<RecordingContext> context_ = new RecordingContext;
    lang::Ptr<Resources> resources_ = new Resources(context_.ptr());
};

}  // namespace

TEST_F(ResourcesTest, KeysDropFolderAndTwoExtensionsAndHeldKeysAreNotReadAgain) {
    // The image name is relative to the data file's folder, so "../p.png" seen from res/gfx leads
    // to res/p.png.
    bundle_.write("res/gfx/menu.png.dat", sheetFile("../p.png", {"play"}));
    game::SpriteSheet* menu = resources_->createSpriteSheet("gfx/menu.png.dat", 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(resources_->getSpriteSheet("menu"), menu);
    EXPECT_EQ(menu->getImageName(), "res/p.png");
    // With the file gone, the next two calls can succeed only by returning the sheet already held.
    bundle_.remove("res/gfx/menu.png.dat");
    EXPECT_EQ(resources_->createSpriteSheet("gfx/menu.png.dat", 0), menu);
    // No such file was ever written. Folder and extension are dropped before the lookup, so two
    // files with the same base name in different folders share one key and the first one loaded is
    // returned.
    EXPECT_EQ(resources_->createSpriteSheet("other/menu.dat", 0), menu);
    EXPECT_EQ(context_->imagesCreated.size(), 1u);
    // RELOAD does go to the file and fails. The sheet and its index entries have to survive that,
    // as the next lines check.
    EXPECT_THROW(resources_->createSpriteSheet("gfx/menu.png.dat", Resources::RELOAD), io::IOException);
    EXPECT_EQ(resources_->getSpriteSheet("menu"), menu);
    EXPECT_EQ(resources_->getSprite("play"), menu->getSprite("play"));
    EXPECT_EQ(resources_->getSpriteSheet("gfx/menu.png.dat"), nullptr);  // lookups take keys
}

TEST_F(ResourcesTest, TheLastIndexedOwnerOfANameWins) {
    game::SpriteSheet* a = resources_->createSpriteSheet("a.dat", 0);
    game::SpriteSheet* b = resources_->createSpriteSheet("b.dat", 0);
    EXPECT_EQ(resources_->getSprite("star"), b->getSprite("star"));
    EXPECT_EQ(ownerOf("star"), "b");
    // Releasing the winner hands star back to sheet a, which still has it, while box had no other
    // owner and disappears.
    resources_->releaseSpriteSheet("b.dat", false);
    EXPECT_EQ(resources_->getSpriteSheet("b"), nullptr);
    EXPECT_EQ(resources_->getSprite("star"), a->getSprite("star"));
    EXPECT_EQ(resources_->getSprite("box"), nullptr);
    b = resources_->createSpriteSheet("b.dat", 0);
    EXPECT_EQ(resources_->getSprite("star"), b->getSprite("star"));
    // A reload counts as indexing again, so a now wins over b although b was created after the
    // first a.
    a = resources_->createSpriteSheet("a.dat", Resources::RELOAD);
    EXPECT_EQ(resources_->getSprite("star"), a->getSprite("star"));
    EXPECT_EQ(ownerOf("star"), "a");
    EXPECT_EQ(resources_->getSprite("nothing"), nullptr);
    EXPECT_EQ(resources_->getSpriteSheetOfSprite("nothing"), nullptr);
    // Through the provider role as well.
    game::SpriteProvider& provider = *resources_;
    EXPECT_EQ(provider.getSprite("moon"), a->getSprite("moon"));
}

TEST_F(ResourcesTest, ASetsCompositeHidesASheetsSpriteOfTheSameName) {
    game::SpriteSheet* b = resources_->createSpriteSheet("b.dat", 0);
    // Sheet a is needed for moon, the part of the composite box. Sheet b supplies the plain sprite
    // box that is about to be hidden.
    resources_->createSpriteSheet("a.dat", 0);
    game::CompoSpriteSet* set = resources_->createCompoSpriteSet("box.dat", 0);
    ASSERT_NE(set, nullptr);
    // While the composite holds the name, the sprite lookups answer null and don't fall back to
    // b's sprite. Releasing the set brings that sprite back.
    EXPECT_EQ(resources_->getSprite("box"), nullptr);
    EXPECT_EQ(resources_->getSpriteSheetOfSprite("box"), nullptr);
    EXPECT_EQ(resources_->getCompoSprite("box"), set->getCompoSprite("box"));
    EXPECT_EQ(resources_->getCompoSpriteSetOfCompoSprite("box"), set);
    // The composite lookups don't return plain sprites either, so a caller has to know which kind
    // a name is or ask both.
    EXPECT_EQ(resources_->getCompoSprite("star"), nullptr);
    EXPECT_EQ(resources_->getCompoSpriteSetOfCompoSprite("star"), nullptr);
    resources_->releaseCompoSpriteSet("box.dat");
    EXPECT_EQ(resources_->getSprite("box"), b->getSprite("box"));
    EXPECT_EQ(resources_->getCompoSprite("box"), nullptr);
    resources_->releaseCompoSpriteSet("box.dat");  // unknown now: nothing
    resources_->releaseSpriteSheet("never.dat", false);
}

TEST_F(ResourcesTest, KeptSheetsStayRegisteredWithoutImageOrIndex) {
    game::SpriteSheet* a = resources_->createSpriteSheet("a.dat", 0);
    // This reference keeps the sprite at hand for the draw below, since the name lookup stops
    // finding it after the release.
    lang::Ptr<game::Sprite> star = a->getSprite("star");
    // Passing true keeps the sheet and its sprite list under the key but drops the texture and the
    // index entries.
    resources_->releaseSpriteSheet("a.dat", true);
    EXPECT_EQ(resources_->getSpriteSheet("a"), a);
    EXPECT_EQ(a->getTexture(), nullptr);
    EXPECT_EQ(a->getSprites().size(), 2u);
    EXPECT_EQ(resources_->getSprite("star"), nullptr);
    // The key is still held, so a plain create returns the sheet as it is and doesn't bring the
    // image back, as the empty draw list shows. Getting the image again takes RELOAD.
    EXPECT_EQ(resources_->createSpriteSheet("a.dat", 0), a);
    star->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_TRUE(context_->draws->empty());
}

TEST_F(ResourcesTest, CompositeFilesWithoutCompositesRegisterNothing) {
    bundle_.write("res/none.dat", sheetFile("p.png", {"x"}));
    bundle_.write("res/none.json", R"({"meta": {"app": "Adobe"}})");
    for (const char* name : {"none.dat", "none.json"}) {
        EXPECT_EQ(resources_->createCompoSpriteSet(name, 0), nullptr) << name;
        // The second call returns null without the file, so the empty result of the first call is
        // remembered. RELOAD ignores that memory, reads again and throws.
        bundle_.remove(std::string("res/") + name);
        EXPECT_EQ(resources_->createCompoSpriteSet(name, 0), nullptr) << name;
        EXPECT_THROW(resources_->createCompoSpriteSet(name, Resources::RELOAD), io::IOException) << name;
    }
    // A reload that finds no composites keeps the set held before.
    resources_->createSpriteSheet("a.dat", 0);
    // Here the file is valid and just has no composites after the rewrite. The held set is
    // returned, so a non-null result from a reload doesn't prove that the file contained anything.
    game::CompoSpriteSet* set = resources_->createCompoSpriteSet("box.dat", 0);
    bundle_.write("res/box.dat", chunkFile("VX4T", {}));
    EXPECT_EQ(resources_->createCompoSpriteSet("box.dat", Resources::RELOAD), set);
    EXPECT_NE(resources_->getCompoSprite("box"), nullptr);
}

TEST_F(ResourcesTest, FailedLoadsLeaveEverythingAsItWas) {
    game::SpriteSheet* a = resources_->createSpriteSheet("a.dat", 0);
    game::CompoSpriteSet* box = resources_->createCompoSpriteSet("box.dat", 0);
    const std::string good = sheetFile("p.png", {"star", "moon"});
    // Cutting the last two bytes leaves a file that can't be read to its end, while the start is
    // still a proper sheet. A loader that registered sprites as it went would be caught here.
    bundle_.write("res/a.dat", good.substr(0, good.size() - 2));
    bundle_.write("res/box.dat", compoFile("box", "missing"));
    EXPECT_THROW(resources_->createSpriteSheet("a.dat", Resources::RELOAD), io::IOException);
    // A position of 0 means the message starts with this text. The rest names the file and isn't
    // compared.
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { resources_->createCompoSpriteSet("box.dat", Resources::RELOAD); })
                  .find("Sprite \"missing\" not loaded while loading "),
              0u);
    EXPECT_EQ(resources_->getSpriteSheet("a"), a);
    EXPECT_EQ(resources_->getSprite("star"), a->getSprite("star"));
    EXPECT_EQ(resources_->getCompoSprite("box"), box->getCompoSprite("box"));

    bundle_.write("res/pic.png", "png");
    const std::string message =
        iotest::errorOf<lang::Exception>([&] { resources_->createSpriteSheet("pic.png", 0); });
    // The message must contain the path with the registry's folder in front, not just the name
    // that was passed in.
    EXPECT_NE(message.find("res/pic.png"), std::string::npos) << message;
    EXPECT_THROW(resources_->createCompoSpriteSet("set.xml", 0), lang::Exception);
    EXPECT_EQ(resources_->getSpriteSheet("pic"), nullptr);
}

TEST_F(ResourcesTest, AddedSheetsReplaceAndUnindexTheirPredecessor) {
    // These sheets are built in memory, so the reference counts at the end depend on the test's
    // own pointer and the registry alone.
    lang::Ptr<game::SpriteSheet> first = sheetOfSize(*context_, 8, 8);
    first->addSprite("icon", 0, 0, 8, 8, 0, 0, 0);
    lang::Ptr<game::SpriteSheet> second = sheetOfSize(*context_, 8, 8);
    second->addSprite("badge", 0, 0, 8, 8, 0, 0, 0);
    resources_->addSpriteSheet("downloads/x.png", first.ptr());
    EXPECT_EQ(resources_->getSprite("icon"), first->getSprite("icon"));
    resources_->addSpriteSheet("downloads/x.png", second.ptr());
    EXPECT_EQ(resources_->getSprite("icon"), nullptr);
    // addSpriteSheet uses its name as the key unchanged, with folder and extension, unlike
    // createSpriteSheet.
    EXPECT_EQ(resources_->getSpriteSheet("downloads/x.png"), second.ptr());
    // The replaced sheet is back to the test's single reference, so neither the registry nor its
    // index keeps it alive. The new one has two: the test's and the registry's.
    EXPECT_EQ(first->refCount(), 1u);
    EXPECT_EQ(second->refCount(), 2u);
}

TEST_F(ResourcesTest, CapturesMakeASheetThenRefreshItsImage) {
    // The name is unknown, so the capture creates a sheet and one sprite, both called shot,
    // covering the whole 320 x 240 screen.
    resources_->captureSprite("shot");
    game::SpriteSheet* sheet = resources_->getSpriteSheet("shot");
    ASSERT_NE(sheet, nullptr);
    game::Sprite* shot = resources_->getSprite("shot");
    ASSERT_EQ(shot, sheet->getSprite("shot"));
    EXPECT_EQ(shot->getWidth(), 320);
    EXPECT_EQ(shot->getHeight(), 240);
    EXPECT_EQ(shot->getPivotX(), 0);
    // uvMode 3: mirrored top to bottom.
    const float flipped[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shot->getTexCoords()[i], flipped[i]) << i;
    auto* image = static_cast<RecordingImage*>(sheet->getTexture());
    EXPECT_EQ(image->captures, 1);

    // Capturing again writes into the existing image, so sheet, texture and sprite pointers taken
    // earlier stay valid.
    resources_->captureSprite("shot");
    EXPECT_EQ(resources_->getSpriteSheet("shot"), sheet);
    EXPECT_EQ(sheet->getTexture(), image);
    EXPECT_EQ(image->captures, 2);
    EXPECT_EQ(resources_->getSprite("shot"), shot);

    // The existing image is still 320 wide and isn't resized to the new screen, so the size check
    // throws.
    context_->screenWidth = 100;
    EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { resources_->captureSprite("shot"); }),
              "Wrong size capture target image");
}

TEST_F(ResourcesTest, QueueLoadsInOrderOnceByName) {
    // Asking for the next item of an empty queue is allowed and does nothing.
    resources_->loadNextQueued();
    EXPECT_EQ(resources_->getQueuedCount(), 0u);
    resources_->queueSpriteSheet("a.dat");
    // The queue compares names without regard to kind, so this composite request is dropped
    // because a.dat is already waiting as a sheet. The second b.dat goes the same way, which
    // leaves three entries.
    resources_->queueCompoSpriteSet("a.dat");
    resources_->queueSpriteSheet("b.dat");
    resources_->queueCompoSpriteSet("hero.dat");
    resources_->queueSpriteSheet("b.dat");
    EXPECT_EQ(resources_->getQueuedCount(), 3u);
    resources_->loadNextQueued();
    EXPECT_EQ(resources_->getQueuedCount(), 2u);
    EXPECT_NE(resources_->getSpriteSheet("a"), nullptr);
    EXPECT_EQ(resources_->getSpriteSheet("b"), nullptr);
    // Order matters here: hero needs star, so the sheets queued ahead of it must be loaded first.
    resources_->loadAllQueued();
    EXPECT_EQ(resources_->getQueuedCount(), 0u);
    EXPECT_NE(resources_->getSpriteSheet("b"), nullptr);
    // Composite parts don't follow the last-indexed rule: b was loaded after a and owns the name
    // star, yet hero takes its star from a.
    ASSERT_NE(resources_->getCompoSprite("hero"), nullptr);
    // The hero's star came from the first sheet by key.
    EXPECT_EQ(resources_->getCompoSprite("hero")->getEntry(0)->sprite.ptr(),
              resources_->getSpriteSheet("a")->getSprite("star"));

    // A failing request has left the queue; the rest stays.
    resources_->queueSpriteSheet("missing.dat");
    resources_->queueSpriteSheet("b.dat");
    // The request leaves the queue before its error reaches the caller. One bad file therefore
    // can't block the queue, but it isn't tried again either.
    EXPECT_THROW(resources_->loadNextQueued(), io::IOException);
    EXPECT_EQ(resources_->getQueuedCount(), 1u);
    // Queued loads do not reload what is held.
    bundle_.remove("res/b.dat");
    resources_->loadAllQueued();
    EXPECT_EQ(resources_->getQueuedCount(), 0u);
}

TEST_F(ResourcesTest, ReleasingOrReloadingSheetsUnderALiveComposite) {
    resources_->createSpriteSheet("a.dat", 0);
    game::CompoSprite* hero = resources_->createCompoSpriteSet("hero.dat", 0)->getCompoSprite("hero");
    hero->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_EQ(context_->draws->size(), 1u);

    // The reload replaces sheet a, while hero keeps the sprite it was given at load time. That
    // sprite's sheet is gone, so hero stops drawing even though a new star is registered.
    resources_->createSpriteSheet("a.dat", Resources::RELOAD);
    hero->draw(context_.ptr(), game::Anchor(), 0, 0);
    resources_->releaseSpriteSheet("a.dat", false);
    hero->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_EQ(context_->draws->size(), 1u);
    // The composite keeps its part alive, so the sprite still exists and reports no sheet. The
    // measured width of 4 survives as well.
    EXPECT_EQ(hero->getEntry(0)->sprite->getSpriteSheet(), nullptr);
    EXPECT_EQ(hero->getWidth(), 4);
    // The set reloaded over a sheet registered again draws again.
    resources_->createSpriteSheet("a.dat", 0);
    // Parts are looked up again when the set is read, so reloading the set connects hero to the
    // new sheet. A plain create would return the held set with its detached part.
    hero = resources_->createCompoSpriteSet("hero.dat", Resources::RELOAD)->getCompoSprite("hero");
    hero->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_EQ(context_->draws->size(), 2u);
}

TEST_F(ResourcesTest, SpritesReplacedInARegisteredSheetNeverDangle) {
    game::SpriteSheet* a = resources_->createSpriteSheet("a.dat", 0);
    a->addSprite("star", 0, 0, 1, 1, 0, 0, 0);  // the indexed sprite leaves the sheet
    // The index isn't told about the replacement and still gives the old sprite, which is kept
    // alive but belongs to no sheet.
    game::Sprite* stale = resources_->getSprite("star");
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->getSpriteSheet(), nullptr);
    stale->draw(context_.ptr(), game::Anchor(), 0, 0);
    EXPECT_TRUE(context_->draws->empty());
    resources_->releaseSpriteSheet("a.dat", false);
    // The release has to remove the index entry although the sheet no longer contains that very
    // sprite. Matching on the sheet's current sprites would leave it behind.
    EXPECT_EQ(resources_->getSprite("star"), nullptr);
    resources_->createSpriteSheet("b.dat", 0);
    resources_->releaseSpriteSheet("b.dat", false);
    // Loading and releasing b covers the name once more. An entry left over from a would come to
    // light again here.
    EXPECT_EQ(resources_->getSprite("star"), nullptr);
}

// The real "VariantConfig" against cloudsim's assets: the shipped settings read
// through the object, assignments ignored, one download at a time, apply and the
// listeners, the retry of a failed download on the pumped clock, typed reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include <BundleWriter.h>
#include <GameLua/services/CloudVariantConfig.h>
#include <cloudsim/AssetsService.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

namespace {

using services::CloudVariantConfig;

// Both versions of the metadata path. metadataRequests adds their counts and the fault tests put a
// fault on each, so the tests hold whichever of the two the client asks.
const char* const METADATA = "/apdrive/2/apps/app/assets";
const char* const METADATA_V1 = "/apdrive/1/apps/app/assets";

// Puts an encrypted settings file into a temporary bundle and logs a session in, but a config from
// make() doesn't get that session until the test calls setSession. Each test keeps its config in a
// local, which is destroyed before the fixture's members, so the Lua state it was given outlives
// it.
class VariantConfigObject : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // Ownership moves from the base fixture to the shared pointer, which setSession can then
        // share. After this line the test must go through session, as identity no longer holds the
        // object.
        session.reset(identity.release());
        session->login();
        // mkdir makes only the last part of a path, so each parent comes before its child, and the
        // stream below makes no directories itself.
        mkdir((dir.path + "/bundle").c_str(), 0755);
        mkdir((dir.path + "/bundle/data").c_str(), 0755);
        mkdir((dir.path + "/bundle/data/variant").c_str(), 0755);
        // Packed with the same key that make() hands to the config; the two must match for the
        // settings to be read back.
        const std::vector<uint8_t> bytes = bundlepack::packBundle(
            {{"variantconfig.json", "{\"speed\": 3, \"theme\": \"spring\", \"levels\": [4, 5]}"}}, key);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a config opens the file.
        std::ofstream(dir.path + "/bundle/data/variant/variantconfig.json", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        io::setBundlePath(dir.path + "/bundle/");
    }
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        lua.execute(&in, "=test", nullptr);
    }
    // Passes the value through tostring, so numbers, booleans and nil all compare as strings: a
    // missing field gives "nil". The global __r is overwritten by each call.
    std::string text(const std::string& expression) {
        run("__r = tostring(" + expression + ")");
        return lua.getGlobals()->get<std::string>("__r");
    }
    // The constructor reads the shipped file, so the bundle path must be set before this call.
    std::unique_ptr<CloudVariantConfig> make() {
        return std::make_unique<CloudVariantConfig>(&lua, "variant", "variantconfig.json", key,
                                                    std::vector<uint8_t>{1, 2, 3});
    }
    size_t metadataRequests() { return server.count(METADATA) + server.count(METADATA_V1); }

    std::vector<uint8_t> key = bundlepack::bundleKey();
    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    lua::LuaState lua;
};

TEST_F(VariantConfigObject, ShippedSettingsAreFieldsAndAssignmentsAreIgnored) {
    auto config = make();
    EXPECT_EQ(text("VariantConfig.speed"), "3");
    EXPECT_EQ(text("VariantConfig.theme"), "spring");
    EXPECT_EQ(text("VariantConfig.levels[2]"), "5");
    // Neither assignment raises an error; they are dropped silently, which only the reads below
    // can show.
    run("VariantConfig.extra = 1 VariantConfig.speed = 9");
    EXPECT_EQ(text("VariantConfig.extra"), "nil");
    EXPECT_EQ(text("VariantConfig.speed"), "3");
    EXPECT_EQ(text("type(VariantConfig.applyConfig)"), "function");  // own fields hide settings
    // Nothing downloaded: apply changes nothing and calls nobody.
    run("calls = 0 VariantConfig.addListener({onVariantConfigChanged = function() calls = calls + 1 end})"
        " VariantConfig.applyConfig()");
    EXPECT_EQ(text("calls"), "0");
    EXPECT_THROW(run("VariantConfig.addListener('listener')"), lua::LuaException);
}

TEST_F(VariantConfigObject, DownloadApplyAndEachListenerOnce) {
    server.assets().addAsset("variantconfig.json", "{\"speed\": 7, \"fresh\": true}");
    auto config = make();
    run("VariantConfig.downloadConfig()");  // no identity yet: nothing
    EXPECT_EQ(metadataRequests(), 0u);
    config->setSession(session, 300);
    // Both download calls run in one chunk with no events pumped between them, so the second meets
    // the first still under way. The empty table is a listener without a callback, which
    // applyConfig has to pass over.
    run("calls = 0\n"
        "first = {onVariantConfigChanged = function(self) calls = calls + 1 seen = self end}\n"
        "VariantConfig.addListener(first)\n"
        "VariantConfig.addListener({})\n"
        "VariantConfig.downloadConfig() VariantConfig.downloadConfig()");
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return config->downloadState() == CloudVariantConfig::DOWNLOADED; }));
    run("VariantConfig.downloadConfig()");  // downloaded, not applied: nothing
    EXPECT_EQ(metadataRequests(), 1u);
    EXPECT_EQ(text("VariantConfig.speed"), "3");
    run("VariantConfig.applyConfig()");
    EXPECT_EQ(text("VariantConfig.speed"), "7");
    EXPECT_EQ(text("VariantConfig.fresh"), "true");
    EXPECT_EQ(text("VariantConfig.theme"), "nil");  // replaced whole
    EXPECT_EQ(text("calls"), "1");
    // The callback gets the listener's own table as self, so listeners can keep state in it.
    EXPECT_EQ(text("seen == first"), "true");
    run("VariantConfig.applyConfig()");  // applied once
    EXPECT_EQ(text("calls"), "1");
}

// The bodies are an object cut off after a comma, bytes that are not valid UTF-8, and an array
// without its closing bracket. Each still reaches DOWNLOADED, because the content is not judged
// until applyConfig.
TEST_F(VariantConfigObject, ADamagedDownloadIsRefusedAndTheSettingsStay) {
    for (const char* sent : {"{\"speed\": 7,", "\xff\xfe{}", "[1, 2"}) {
        SCOPED_TRACE(sent);
        server.assets().addAsset("variantconfig.json", sent);
        auto config = make();
        config->setSession(session, 300);
        run("calls = 0 VariantConfig.addListener({onVariantConfigChanged = function() calls = calls + 1 end})"
            " VariantConfig.downloadConfig()");
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return config->downloadState() == CloudVariantConfig::DOWNLOADED; }));
        // Capturing starts after the download, so the two messages checked below come from
        // applyConfig.
        iotest::LogCapture log;
        EXPECT_NO_THROW(run("VariantConfig.applyConfig()"));
        EXPECT_EQ(text("VariantConfig.speed"), "3");
        EXPECT_EQ(text("calls"), "0");
        EXPECT_TRUE(log.has(lang::log::ERROR, "Downloaded variant configuration "));
        EXPECT_TRUE(log.has(lang::log::ERROR, " refused: "));
    }
}

TEST_F(VariantConfigObject, AFailedDownloadIsRetriedAfterTheDelay) {
    cloudsim::Fault down;
    down.path = METADATA;
    down.kind = cloudsim::Fault::REPLY;
    down.status = 503;
    // The fault answers one request on its path, so the first download fails and the retry gets
    // through.
    down.count = 1;
    server.addFault(down);
    down.path = METADATA_V1;
    server.addFault(down);
    server.assets().addAsset("variantconfig.json", "{\"speed\": 8}");
    auto config = make();
    config->setSession(session, 300);
    config->downloadConfig();
    // Waits for both conditions: the count shows that the request reached the server, and state 0
    // that the client has dealt with the failure and is idle again.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return metadataRequests() == 1 && config->downloadState() == 0; }));
    // 299 steps of one second leave the retry one second short of its 300, so the count must still
    // be 1. The next step reaches 300.
    for (int i = 0; i < 299; ++i) lang::event::processEvents(1.0f);
    EXPECT_EQ(metadataRequests(), 1u);
    lang::event::processEvents(1.0f);
    // Adds no time to the clock, only another turn for events that the step before may have
    // queued.
    lang::event::processEvents(0.0f);
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return config->downloadState() == CloudVariantConfig::DOWNLOADED; }));
    EXPECT_EQ(metadataRequests(), 2u);
    config->applyConfig();
    EXPECT_EQ(text("VariantConfig.speed"), "8");
}

TEST_F(VariantConfigObject, AMissingShippedFileThrows) {
    // Replaces the path set in SetUp. The failure has to come from the constructor, not from a
    // later read of a setting.
    io::setBundlePath(dir.path + "/nowhere/");
    EXPECT_ANY_THROW(make());
}

}  // namespace

namespace {

TEST_F(VariantConfigObject, ARetryOfADestroyedObjectFindsNobody) {
    cloudsim::Fault down;
    down.path = METADATA;
    down.kind = cloudsim::Fault::REPLY;
    down.status = 503;
    server.addFault(down);
    down.path = METADATA_V1;
    server.addFault(down);
    auto config = make();
    config->setSession(session, 5);
    config->downloadConfig();
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return metadataRequests() == 1 && config->downloadState() == 0; }));
    // Destroys the object while its retry is still pending.
    config.reset();
    // Ten seconds is twice the delay of 5, so the retry's moment passes with the object gone. The
    // count staying at 1 shows that no request was sent.
    for (int i = 0; i < 10; ++i) lang::event::processEvents(1.0f);
    EXPECT_EQ(metadataRequests(), 1u);
}

}  // namespace

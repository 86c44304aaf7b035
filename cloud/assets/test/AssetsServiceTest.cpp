// The assets service's road against cloudsim: local copies, downloads in name
// order, partial failure, progress, the range probe, and refused names.
#include <gtest/gtest.h>

#include <io/BackupExclusion.h>
#include <io/test/TempDir.h>

#include <assets/Checksum.h>
#include <core/Exception.h>

#include "AssetsFixture.h"

namespace {

using assetstest::AssetsTest;
using assetstest::md5;
using qvs::Assets;

// An asset already on disk with its record, as an earlier load leaves it.
void placeLocal(const std::string& root, const std::string& name, const std::string& content,
                const std::string& record) {
    // The result is ignored because the folder may exist already. Content and record are set
    // separately, so a test can make them disagree.
    mkdir((root + "/assets_service").c_str(), 0755);
    iotest::writeFile(root + "/assets_service/" + name, content);
    qvs::assets::Checksum().set(name, record);
}

TEST_F(AssetsTest, LocalCopiesAndTheirChecks) {
    // Only the first row passes both checks of hasValidLocalCopy. "content-1-longer" has the right
    // record but 16 bytes instead of 9, and the upper-case record fails the text comparison
    // although it stands for the same MD5.
    const struct {
        const char* what;
        std::string localContent;  // "" : no local file
        bool upperCaseRecord;
        bool downloads;
    } cases[] = {
        {"valid local copy", "content-1", false, false},
        {"recorded hash differs in letter case", "content-1", true, true},
        {"size differs", "content-1-longer", false, true},
        {"no local file", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deletes the files but not the registry's records. The last row therefore still has the
        // matching record from the row before it, and the missing file alone has to cause the
        // download.
        iotest::removeTree(dir / "assets_service");
        server.clearJournal();
        server.assets().addAsset("one", "content-1");
        if (!c.localContent.empty()) {
            std::string record = md5("content-1");
            if (c.upperCaseRecord)
                for (char& ch : record) ch = static_cast<char>(toupper(ch));
            placeLocal(dir.path, "one", c.localContent, record);
        }
        auto assets = make();
        const auto out = run(*assets, {"one"}, true);
        ASSERT_TRUE(out.ok) << out.message;
        EXPECT_EQ((std::map<std::string, std::string>{{"one", "assets_service/one"}}), out.paths);
        EXPECT_EQ(c.downloads ? 1u : 0u, cdnCount("one"));
        EXPECT_EQ("content-1", iotest::readFile(local("one")));
        EXPECT_EQ(md5("content-1"), recorded("one"));
        // A copy taken from disk is reported as progress just like a downloaded one.
        EXPECT_EQ(1u, out.progress.size());
    }
}

TEST_F(AssetsTest, AnswersWithoutDownloads) {
    server.assets().addAsset("found", "f");
    auto assets = make();
    // Empty answer; a name in neither list (a canned answer).
    reply("/apdrive/1/apps/app/assets", 200, R"({"assets":[],"failedAssets":[]})");
    // "ghost" is in neither list, so pending_ starts empty and loadNextAsset goes straight to the
    // success report with no paths.
    auto out = run(*assets, {"ghost"});
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.paths.empty());
    // Found plus failed: nothing is downloaded.
    out = run(*assets, {"found", "missing"});
    // One failed name sends the answer to the error callback, so start does not run and "found"
    // stays unfetched.
    EXPECT_EQ(Assets::ASSETS_NOT_FOUND, out.code);
    EXPECT_EQ((std::vector<std::string>{"missing"}), out.failed);
    EXPECT_EQ(0u, cdnCount("found"));
}

TEST_F(AssetsTest, SecondOfThreeFailingStopsTheLoad) {
    server.assets().addAsset("c", "third");
    server.assets().addAsset("a", "first");
    server.assets().addAsset("b", "second");
    reply(cloudsim::AssetsService::cdnPath("b"), 500, "oops");
    auto assets = make();
    auto out = run(*assets, {"c", "b", "a"});
    EXPECT_EQ(Assets::LOAD_FAILED, out.code);
    EXPECT_EQ("Unable to load", out.message);
    EXPECT_EQ((std::vector<std::string>{"b"}), out.failed);
    // The requested list keeps the caller's order, while the work follows the map's: a, b, c. The
    // failure of b therefore comes before c is asked for.
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), out.requested);
    EXPECT_EQ(0u, cdnCount("c"));
    EXPECT_FALSE(iotest::fileExists(local("b")));
    EXPECT_FALSE(iotest::fileExists(local("b.part")));  // an error answer is no partial download
    // Byte-wise order: "a" before "b"; "a" is now a valid local copy.
    std::vector<std::string> order;
    for (const auto& x : server.journal())
        if (x.path.rfind("/cdn/", 0) == 0) order.push_back(x.path);
    EXPECT_EQ((std::vector<std::string>{"/cdn/a", "/cdn/b"}), order);
    out = run(*assets, {"a", "b", "c"});
    EXPECT_TRUE(out.ok) << out.message;
    // The journal still holds the first load, so a count of 1 over both loads means that "a" came
    // from disk the second time.
    EXPECT_EQ(1u, cdnCount("a"));
    EXPECT_EQ("third", iotest::readFile(local("c")));
}

TEST_F(AssetsTest, ProgressReportsAndTheirAbsence) {
    server.assets().addAsset("B", std::string(300, 'b'));
    server.assets().addAsset("a", std::string(100, 'a'));
    auto assets = make();
    auto out = run(*assets, {"a", "B"}, true);
    ASSERT_TRUE(out.ok);
    // Byte-wise: "B" (0x42) before "a" (0x61).
    ASSERT_EQ(2u, out.progress.size());
    // The snapshot is taken before B moves to the loaded list, yet done already includes its 300
    // bytes.
    EXPECT_TRUE(out.progress[0].loaded.empty());
    EXPECT_EQ((std::vector<std::string>{"B", "a"}), out.progress[0].pending);
    EXPECT_EQ(400, out.progress[0].total);
    EXPECT_EQ(300, out.progress[0].done);
    EXPECT_EQ((std::map<std::string, std::string>{{"B", "assets_service/B"}}), out.progress[1].loaded);
    EXPECT_EQ((std::vector<std::string>{"a"}), out.progress[1].pending);
    EXPECT_EQ(400, out.progress[1].done);
    EXPECT_EQ(0, out.progressAfterFinal);
    out = run(*assets, {"a", "B"}, false);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.progress.empty());
}

TEST_F(AssetsTest, OnlyAnExactAcceptRangesLineCountsAsRangeSupport) {
    // A cut download leaves a partial file; the next load resumes it only when
    // the HEAD answer carries exactly "Accept-Ranges: bytes".
    const std::string content(5000, 'r');
    for (bool ranges : {false, true}) {
        SCOPED_TRACE(ranges);
        iotest::removeTree(dir / "assets_service");
        server.clearJournal();
        server.assets().addAsset("r", content, "", ranges);
        cloudsim::AssetsService::CdnFault cut;
        cut.kind = cut.CLOSE_AFTER;
        // 1000 of 5000 bytes arrive before the connection closes, which leaves r.part for the
        // second load to build on.
        cut.bytes = 1000;
        server.assets().addCdnFault("r", cut);
        auto assets = make(true);
        EXPECT_FALSE(run(*assets, {"r"}).ok);
        ASSERT_TRUE(iotest::fileExists(local("r.part")));
        const auto out = run(*assets, {"r"});
        EXPECT_TRUE(out.ok) << out.message;
        // The HEAD probe goes to the same path, but before the download, so the last exchange is
        // the GET.
        const cloudsim::Exchange* x = lastTo("/cdn/r");
        ASSERT_NE(nullptr, x);
        // With range support the request starts at the partial's length and ends at the announced
        // size; without it no Range header is sent and the file is fetched from the beginning.
        EXPECT_EQ(ranges ? "bytes=1000-5000" : "", x->header("Range"));
        EXPECT_EQ(content, iotest::readFile(local("r")));
    }
}

TEST_F(AssetsTest, RangeProbeLineMustMatchExactly) {
    // "Bytes" differs from the expected line in one letter's case and must not count as range
    // support.
    for (const char* value : {"Bytes", "none", "bytes"}) {
        SCOPED_TRACE(value);
        iotest::removeTree(dir / "assets_service");
        server.clearJournal();
        server.assets().addAsset("n", std::string(2000, 'n'));
        server.assets().setAcceptRanges("n", value);
        cloudsim::AssetsService::CdnFault cut;
        cut.kind = cut.CLOSE_AFTER;
        cut.bytes = 100;
        server.assets().addCdnFault("n", cut);
        auto assets = make(true);
        EXPECT_FALSE(run(*assets, {"n"}).ok);
        // Succeeds with and without a resume; the Range header checked below tells the two apart.
        EXPECT_TRUE(run(*assets, {"n"}).ok);
        EXPECT_EQ(std::string(value) == "bytes" ? "bytes=100-2000" : "", lastTo("/cdn/n")->header("Range"));
    }
}

TEST_F(AssetsTest, RefusedNamesAndGetAssetPath) {
    auto assets = make();
    EXPECT_EQ("", assets->getAssetPath("never"));
    for (const std::string& bad : {std::string("../tesslo.registry"), std::string(""), std::string("/abs")}) {
        // "ok" comes first in the list but is not asked for either, because load checks the names
        // before it sends the request.
        const auto out = run(*assets, {"ok", bad});
        EXPECT_EQ(Assets::LOAD_FAILED, out.code) << bad;
        EXPECT_EQ((std::vector<std::string>{bad}), out.failed);
        EXPECT_EQ("", assets->getAssetPath(bad));
    }
    EXPECT_EQ(0u, server.count("/apdrive/1/apps/app/assets"));
    // A server that announces such a name gets nothing written either.
    reply("/apdrive/1/apps/app/assets", 200,
          R"({"assets":[{"name":"../tesslo.registry","url":"http://127.0.0.1:1/x","hash":"h","size":1}],)"
          R"("failedAssets":[]})");
    // The failed list carries the server's name, not the requested "x", since start refuses what
    // the answer announced.
    const auto out = run(*assets, {"x"});
    EXPECT_EQ(Assets::LOAD_FAILED, out.code);
    EXPECT_EQ((std::vector<std::string>{"../tesslo.registry"}), out.failed);
    // After a download the path is known without network.
    server.assets().addAsset("here", "h");
    ASSERT_TRUE(run(*assets, {"here"}).ok);
    server.stop();
    // With the server stopped, the path has to come from what the download left on the device.
    EXPECT_EQ("assets_service/here", assets->getAssetPath("here"));
}

TEST_F(AssetsTest, FinishedAssetsAreExcludedFromBackups) {
    std::vector<std::string> marked;
    // The handler refers to the local vector, so it has to be taken out before the test ends.
    io::setBackupExclusionHandler([&](const std::string& path, bool exclude) {
        if (exclude) marked.push_back(path);
    });
    server.assets().addAsset("keep", "k");
    auto assets = make();
    EXPECT_TRUE(run(*assets, {"keep"}).ok);
    io::setBackupExclusionHandler(nullptr);
    // One download gives one mark, on the final path; the temporary file is not marked.
    ASSERT_EQ(1u, marked.size());
    EXPECT_EQ(local("keep"), marked[0]);
}

TEST(AssetsNoIdentity, NullIdentityThrows) {
    try {
        // The null check belongs to the constructor, so the error comes before a load can be
        // started.
        qvs::Assets a(nullptr, 0);
        FAIL();
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ("Assets: Identity is null.", e.what());
    }
}

}  // namespace

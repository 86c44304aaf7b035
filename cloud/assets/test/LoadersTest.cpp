// The asset loaders against cloudsim's CDN: the factory's choice, the range
// request, the checks on the ".tmp", partial files, the resume's fallback and
// the loader's state table under byte-level faults.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

#include <assets/AssetLoaderFactory.h>
#include <assets/Checksum.h>
#include <assets/LoadAssetFromBeginning.h>
#include <assets/ResumeLoadAsset.h>
#include <core/AsyncServiceBase.h>
#include <core/Exception.h>

#include "AssetsFixture.h"

namespace {

using assetstest::md5;
using qvs::Assets;
using namespace qvs::assets;

struct Service : qvs::core::AsyncServiceBase {
    Service() : AsyncServiceBase("AssetsTest") {}
    // The worker thread is stopped while this object is still whole; the base destructor runs
    // after the derived part is gone.
    ~Service() override {
        unlinkRun();
        stopThread();
    }
};

// Drives the loaders directly, without AssetsImpl or a metadata request. Their callback comes from
// the service's worker thread, so load polls atomics instead of processing events.
class Loaders : public assetstest::AssetsTest {
protected:
    // The asset as the server announces it, published with content.
    Assets::Info publish(const std::string& name, const std::string& content) {
        Assets::Info info;
        info.name = name;
        info.url = server.assets().putFile(name, content);
        info.hash = md5(content);
        info.size = static_cast<int64_t>(content.size());
        return info;
    }
    // Runs the loader the factory picks and waits for its one callback.
    bool load(const Assets::Info& info, bool ranges) {
        auto loader = AssetLoaderFactory::newInstance(AssetLoaderFactory::resumeConditions(ranges), info, service);
        std::atomic<int> calls{0};
        std::atomic<bool> result{false};
        loaderRun(loader, info, calls, result);
        EXPECT_TRUE(cloudtest::awaitTrue([&] { return calls.load() > 0; }, 10000));
        // Leaves time for a second callback, which the check below would catch.
        usleep(20000);
        EXPECT_EQ(1, calls.load());
        return result;
    }
    void loaderRun(const std::shared_ptr<AssetLoader>& loader, const Assets::Info& info, std::atomic<int>& calls,
                   std::atomic<bool>& result) {
        // calls and result live in load's stack frame, so load must not return before the callback
        // has run. Capturing the loader keeps it alive until then. result is written before calls
        // goes up, so a waiter that sees the count reads the final value.
        loader->load(info, 0, [&calls, &result, loader](bool ok) {
            result = ok;
            ++calls;
        });
    }
    // hash is that of the complete asset, as keepPartial records it, not of the partial bytes. It
    // need not fit them, which lets a test plant a partial with foreign content.
    void placePartial(const std::string& name, const std::string& bytes, const std::string& hash) {
        mkdir((dir.path + "/assets_service").c_str(), 0755);
        iotest::writeFile(local(name + ".part"), bytes);
        Checksum().set(name + ".part", hash);
    }
    void placeFinal(const std::string& name, const std::string& bytes) {
        mkdir((dir.path + "/assets_service").c_str(), 0755);
        iotest::writeFile(local(name), bytes);
        Checksum().set(name, md5(bytes));
    }
    // One entry per request to the asset's CDN path, in journal order; a request without a Range
    // header gives an empty string.
    std::vector<std::string> ranges(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& x : server.journal())
            if (x.path == cloudsim::AssetsService::cdnPath(name)) out.push_back(x.header("Range"));
        return out;
    }
    void cdnFault(const std::string& name, cloudsim::AssetsService::CdnFault::Kind kind, size_t bytes = 0,
                  int status = 416) {
        cloudsim::AssetsService::CdnFault f;
        f.kind = kind;
        f.bytes = bytes;
        f.status = status;
        server.assets().addCdnFault(name, f);
    }

    Service service;
};

TEST_F(Loaders, FactoryChoice) {
    Assets::Info info = publish("f", "x");
    const auto choose = [&](bool ranges) {
        return AssetLoaderFactory::newInstance(AssetLoaderFactory::resumeConditions(ranges), info, service);
    };
    EXPECT_NE(nullptr, dynamic_cast<LoadAssetFromBeginning*>(choose(true).get()));  // no partial file
    EXPECT_EQ(std::string::npos, log.all().find("Partial filename"));               // hash not looked up
    placePartial("f", "", "other");
    EXPECT_NE(nullptr, dynamic_cast<LoadAssetFromBeginning*>(choose(true).get()));  // hash changed
    // A resume needs range support, a partial file and a record equal to the announced hash. Just
    // the record changes here, and the choice turns to ResumeLoadAsset although the file is empty.
    Checksum().set("f.part", info.hash);
    EXPECT_NE(nullptr, dynamic_cast<ResumeLoadAsset*>(choose(true).get()));
    EXPECT_NE(nullptr, dynamic_cast<LoadAssetFromBeginning*>(choose(false).get()));
}

TEST_F(Loaders, ChecksumOnlyWhileTheFileExists) {
    Checksum c;
    c.set("gone", "abc");
    // get hides the record while the file is missing; the registry still holds it, as the next
    // line shows.
    EXPECT_EQ("", c.get("gone"));
    EXPECT_EQ("abc", qvs::CloudRegistry().getValue("assets#gone"));
    placeFinal("here", "data");
    EXPECT_EQ(md5("data"), c.get("here"));
    EXPECT_EQ(md5("data"), c.calculate("here"));
    try {
        c.calculate("gone");
        FAIL();
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ("File assets_service/gone does not exist.", e.what());
    }
}

TEST_F(Loaders, ResumeAsksFromThePartialsLengthToTheSize) {
    // Two different letters, so bytes joined at the wrong offset would change the MD5.
    const std::string content = std::string(1000, 'p') + std::string(4000, 'q');
    Assets::Info info = publish("r", content);
    placePartial("r", content.substr(0, 1000), info.hash);
    EXPECT_TRUE(load(info, true));
    // The range starts at the partial's 1000 bytes and ends at info.size, 5000, not at the last
    // index 4999.
    EXPECT_EQ((std::vector<std::string>{"bytes=1000-5000"}), ranges("r"));
    EXPECT_EQ(content, iotest::readFile(local("r")));
    EXPECT_EQ(md5(content), recorded("r"));
    EXPECT_FALSE(iotest::fileExists(local("r.part")));
    EXPECT_FALSE(iotest::fileExists(local("r.tmp")));
    EXPECT_EQ("", recorded("r.part"));
}

TEST_F(Loaders, StatusRuleOfADownloadFromTheBeginning) {
    Assets::Info info = publish("s", "sixbyt");
    reply(cloudsim::AssetsService::cdnPath("s"), 206, "sixbyt");
    EXPECT_TRUE(load(info, false));  // 206 counts as success
    EXPECT_EQ("sixbyt", iotest::readFile(local("s")));
    // A size that differs from the count: false, and the good copy stays.
    Assets::Info wrong = info;
    // Six bytes arrive but five are announced: checkDownload throws before it hashes, and
    // installFinal, which would replace the old copy, is not reached.
    wrong.size = 5;
    EXPECT_FALSE(load(wrong, false));
    EXPECT_EQ("sixbyt", iotest::readFile(local("s")));
    EXPECT_EQ(md5("sixbyt"), recorded("s"));
    EXPECT_FALSE(iotest::fileExists(local("s.tmp")));
    EXPECT_FALSE(iotest::fileExists(local("s.part")));
}

// The state table under faults: each row starts from a good old copy, so a
// wrong download that replaced it would show.
TEST_F(Loaders, StateTableUnderCdnFaults) {
    using K = cloudsim::AssetsService::CdnFault;
    const std::string content(5000, 'n');
    struct Row {
        const char* what;
        std::function<void()> arrange;
        bool ranges;
        bool ok;
        bool partialAfter;  // ".part" with its key
        std::vector<std::string> rangesSent;
    };
    const std::string half = content.substr(0, 2500);
    // A transfer that breaks off keeps its partial file; a complete but wrong one does not. In the
    // last row the recorded hash is right, so the factory picks the resume, and the foreign first
    // 2500 bytes show up in the MD5 of the joined file.
    const Row rows[] = {
        {"cut mid-body", [&] { cdnFault("n", K::CLOSE_AFTER, 1200); }, false, false, true, {""}},
        {"reset before any byte", [&] { fault("/cdn/n", cloudsim::Fault::RESET); }, false, false, true, {""}},
        {"error status", [&] { reply("/cdn/n", 503, "busy"); }, false, false, false, {""}},
        {"wrong MD5", [&] { cdnFault("n", K::CORRUPT); }, false, false, false, {""}},
        {"resume", [&] { placePartial("n", half, md5(content)); }, true, true, false, {"bytes=2500-5000"}},
        {"ignored range", [&] {
             // The server sends the whole body despite the range. Added to the 2500 bytes on disk
             // it would make 7500 and fail the size check, so success after one request means the
             // answer replaced the partial.
             placePartial("n", half, md5(content));
             cdnFault("n", K::IGNORE_RANGE);
         }, true, true, false, {"bytes=2500-5000"}},
        {"416 on resume", [&] {
             // The refused range is followed by a second request without one, which fetches the
             // file from the beginning.
             placePartial("n", half, md5(content));
             cdnFault("n", K::STATUS_ON_RANGE, 0, 416);
         }, true, true, false, {"bytes=2500-5000", ""}},
        {"500 on resume", [&] {
             placePartial("n", half, md5(content));
             cdnFault("n", K::STATUS_ON_RANGE, 0, 500);
         }, true, true, false, {"bytes=2500-5000", ""}},
        {"wrong MD5 on resume", [&] {
             // A wrong checksum after a resume ends the load without a second request; the partial
             // file goes too, so the next load starts afresh.
             placePartial("n", half, md5(content));
             cdnFault("n", K::CORRUPT);
         }, true, false, false, {"bytes=2500-5000"}},
        {"partial of other bytes", [&] { placePartial("n", std::string(2500, 'X'), md5(content)); }, true, false,
         false, {"bytes=2500-5000"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        iotest::removeTree(dir / "assets_service");
        // Deleting the folder leaves the registry as it was, and a record left by the row before
        // would break the check that rows without a partial have none.
        qvs::CloudRegistry().remove("assets#n.part");
        server.clearJournal();
        placeFinal("n", "old copy");
        Assets::Info info = publish("n", content);
        r.arrange();
        EXPECT_EQ(r.ok, load(info, r.ranges));
        EXPECT_EQ(r.rangesSent, ranges("n"));
        // Whatever the fault, the final file and its record must belong together: both new or both
        // old.
        EXPECT_EQ(r.ok ? content : "old copy", iotest::readFile(local("n")));
        EXPECT_EQ(md5(r.ok ? content : "old copy"), recorded("n"));
        EXPECT_EQ(r.partialAfter, iotest::fileExists(local("n.part")));
        EXPECT_EQ(r.partialAfter ? info.hash : "", recorded("n.part"));
        EXPECT_FALSE(iotest::fileExists(local("n.tmp")));
        if (r.partialAfter) {
            const std::string part = iotest::readFile(local("n.part"));
            // The number of bytes kept is left open, but they must be the beginning of the
            // content, as a resume continues right after them.
            EXPECT_EQ(content.substr(0, part.size()), part);
        }
        // A fault that this row did not use up must not reach the next one.
        server.clearFaults();
    }
}

TEST_F(Loaders, EmptyPartialIsResumedFromZero) {
    const std::string content(3000, 'e');
    Assets::Info info = publish("e", content);
    fault("/cdn/e", cloudsim::Fault::RESET);
    EXPECT_FALSE(load(info, false));
    ASSERT_TRUE(iotest::fileExists(local("e.part")));
    // The connection broke before the first byte, and an empty partial is still kept with its
    // record. That is enough for the factory to pick a resume, which then asks from 0.
    EXPECT_EQ("", iotest::readFile(local("e.part")));
    EXPECT_EQ(info.hash, recorded("e.part"));
    EXPECT_TRUE(load(info, true));
    EXPECT_EQ((std::vector<std::string>{"", "bytes=0-3000"}), ranges("e"));
    EXPECT_EQ(content, iotest::readFile(local("e")));
}

// A process killed after the move and before the record leaves the new file
// with no record: the next load downloads again, never trusting it.
TEST_F(Loaders, KilledBetweenMoveAndRecordIsConsistent) {
    const std::string content = "the real content";
    Assets::Info info = publish("k", content);
    // Both texts are 16 bytes long, so the size check would not tell them apart; the record
    // removed below is what forces the download.
    placeFinal("k", "half-moved other");
    qvs::CloudRegistry().remove("assets#k");
    server.assets().addAsset("k", content);
    auto assets = make();
    const auto out = run(*assets, {"k"});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(1u, cdnCount("k"));
    EXPECT_EQ(content, iotest::readFile(local("k")));
    EXPECT_EQ(md5(content), recorded("k"));
}

TEST_F(Loaders, ServiceDestroyedWithADownloadInFlight) {
    server.assets().addAsset("slow", std::string(4000, 's'));
    cloudsim::AssetsService::CdnFault slow;
    slow.kind = slow.SLOW;
    slow.bytes = 500;
    slow.ms = 40;
    server.assets().addCdnFault("slow", slow);
    int calls = 0;
    {
        auto assets = make();
        assets->load({"slow"}, [&](const std::map<std::string, std::string>&) { ++calls; },
                     [&](const std::vector<std::string>&, const std::vector<std::string>&, Assets::ErrorCode,
                         const std::string&) { ++calls; },
                     nullptr);
        // Waits until the CDN has been asked, so that the service is destroyed during the download
        // and not before it.
        ASSERT_TRUE(cloudtest::awaitTrue([&] { return cdnCount("slow") > 0; }));
    }
    // Twenty rounds of 20 ms give a report that was still posted the time to run and be counted.
    for (int i = 0; i < 20; ++i) {
        lang::event::processEvents(0.0f);
        usleep(20000);
    }
    EXPECT_EQ(0, calls);
}

}  // namespace

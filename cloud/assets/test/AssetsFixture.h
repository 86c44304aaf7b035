// Test fixture for the assets service: cloudsim with its assets endpoints and
// CDN, a fresh application-data folder, and a logged-in device identity.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assets/Assets.h>
#include <assets/AssetsOptions.h>
#include <cloudsim/AssetsService.h>
#include <core/CloudRegistry.h>
#include <core/Md5.h>
#include <core/test/Await.h>
#include <identity/WexelDeviceIdentity.h>
#include <identity/test/CloudFixture.h>

namespace assetstest {

inline std::string md5(const std::string& text) {
    qvs::Md5 m;
    m.update(text.data(), text.size());
    m.finalize();
    return m.hexdigest();
}

struct Progress {
    std::map<std::string, std::string> loaded;
    std::vector<std::string> pending;
    double total, done;
};

// calls counts final reports of both kinds, so a load that reported twice would show as 2.
struct Outcome {
    bool finished = false, ok = false;
    int calls = 0;
    std::map<std::string, std::string> paths;
    std::vector<std::string> requested, failed;
    int code = 0;
    std::string message;
    std::vector<Progress> progress;
    int progressAfterFinal = 0;
};

class AssetsTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // Assets takes a shared identity, so ownership moves out of the base fixture's pointer,
        // which is empty from here on.
        session.reset(identity.release());
        session->login();
    }
    // Runs one load to its final report (on this, the main thread).
    Outcome run(qvs::Assets& assets, const std::vector<std::string>& names, bool withProgress = false) {
        // Shared with the callbacks, so a report that comes after the wait has timed out still
        // writes to a live object.
        auto out = std::make_shared<Outcome>();
        qvs::Assets::OnProgress progress;
        // Without progress the std::function stays empty, which makes reportLoadProgress return
        // early.
        if (withProgress)
            progress = [out](const std::map<std::string, std::string>& l, const std::vector<std::string>& p,
                             double t, double d) {
                if (out->finished) ++out->progressAfterFinal;
                out->progress.push_back({l, p, t, d});
            };
        assets.load(
            names,
            [out](const std::map<std::string, std::string>& paths) {
                ++out->calls;
                out->finished = out->ok = true;
                out->paths = paths;
            },
            [out](const std::vector<std::string>& r, const std::vector<std::string>& f, qvs::Assets::ErrorCode c,
                  const std::string& m) {
                ++out->calls;
                out->finished = true;
                out->requested = r;
                out->failed = f;
                out->code = c;
                out->message = m;
            },
            progress);
        // Reports are posted to the main thread, so they run while this thread processes events; a
        // plain sleep would not bring them.
        EXPECT_TRUE(cloudtest::pumpUntil([&] { return out->finished; }, 10000));
        // A few more rounds, so that a report posted after the final one is still counted before
        // the copy is returned.
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
        return *out;
    }
    std::unique_ptr<qvs::Assets> make(bool probeRanges = false, int backend = 0) {
        qvs::assets::AssetsOptions o;
        o.segmentBackend = backend;
        o.checkRangeSupport = probeRanges;
        return std::make_unique<qvs::Assets>(session, o);
    }
    std::string local(const std::string& name) { return dir / ("assets_service/" + name); }
    // Reads the registry directly: Checksum::get answers with an empty string when the file is
    // gone, which would hide a leftover record.
    std::string recorded(const std::string& key) { return qvs::CloudRegistry().getValue("assets#" + key); }
    size_t cdnCount(const std::string& name) { return server.count(cloudsim::AssetsService::cdnPath(name)); }
    // The most recent exchange with this path, or null if there was none. The pointer goes into
    // journal, which the next call replaces, so use it before then.
    const cloudsim::Exchange* lastTo(const std::string& path) {
        journal = server.journal();
        for (auto it = journal.rbegin(); it != journal.rend(); ++it)
            if (it->path == path) return &*it;
        return nullptr;
    }

    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    std::vector<cloudsim::Exchange> journal;
};

}  // namespace assetstest

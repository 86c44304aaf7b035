// The cloud configuration's sample downloads against the local cloud: after the
// device login one asset and one content file are fetched and reported ready;
// offline, or with the samples missing, the lines name what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <GameLua/services/CloudDownloads.h>
#include <GameLua/services/DeviceCloudConfiguration.h>
#include <cloudsim/AssetsService.h>
#include <identity/test/CloudFixture.h>
#include <io/AppFolders.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace {

// Runs a cloud configuration against the local server and judges it by the sample lines it logs.
// SampleLines registers with the log on construction and keeps messages with the asset or content
// prefix. Because it is a fixture member, it is listening before a test makes its configuration,
// so lines logged during construction are caught too. Online tests drive login and downloads
// through pollUntil, which polls the configuration and processes events in turn. Offline
// construction logs both failures by itself, without a poll.
class SampleLines : public lang::log::Listener {
public:
    SampleLines() { lang::log::addLogListener(this); }
    ~SampleLines() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        if (r.message.rfind("cloud: asset ", 0) == 0 || r.message.rfind("cloud: content ", 0) == 0)
            lines_.push_back(r.message);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

class CloudDownloadsTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        io::setCachePath(dir.path + "/cache/");
    }
    std::unique_ptr<services::DeviceCloudConfiguration> make(bool offline) {
        services::CloudSettings settings;
        // The configured URL ends in a slash but contentUrl() adds none, so the exact line
        // comparisons also check that this slash does not show up in the logged address.
        settings.url = server.url() + "/";
        settings.offline = offline;
        return std::make_unique<services::DeviceCloudConfiguration>(
            CloudConfiguration::Parameters{"PlumoraFull", "2.6.9", cloudtest::SECRET, "apple", "HD"}, settings);
    }
    // Polls like the frame loop until n sample lines arrived.
    bool pollUntil(services::DeviceCloudConfiguration& cloud, size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The lines are counted before the deadline is looked at, so a call whose lines are
        // already there returns true without polling. More than n lines also end the wait, so
        // tests that need an exact number compare it themselves.
        while (log.lines().size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            cloud.pollCloudConfiguration();
            lang::event::EventProcessor::getDefault().process(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::string contentUrl() { return server.url() + services::CloudDownloads::SAMPLE_CONTENT_PATH; }

    lang::clock::ManualWallClock wall;
    SampleLines log;
};

TEST_F(CloudDownloadsTest, BothSamplesReadyAfterTheLogin) {
    server.assets().addAsset(services::CloudDownloads::SAMPLE_ASSET, "asset bytes");
    server.assets().addAsset("sample_content.txt", "twelve bytes");
    auto cloud = make(false);
    ASSERT_TRUE(pollUntil(*cloud, 2));
    std::vector<std::string> lines = log.lines();
    // The two downloads may finish in either order. Sorting puts the asset line first, since
    // "asset" sorts before "content".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "cloud: asset sample_asset.txt ready (assets_service/sample_asset.txt)",
                         "cloud: content " + contentUrl() + " ready (12 bytes)"}));
    EXPECT_EQ("asset bytes", iotest::readFile(dir / "assets_service/sample_asset.txt"));
}

TEST_F(CloudDownloadsTest, MissingSamplesAndOfflineNameWhatFailed) {
    {
        auto cloud = make(false);
        ASSERT_TRUE(pollUntil(*cloud, 2));
        std::vector<std::string> lines = log.lines();
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"cloud: asset sample_asset.txt failed (Assets not found)",
                                                   "cloud: content " + contentUrl() + " failed (download failed)"}));
    }
    // The log still holds the two lines of the online part, so the offline lines are found by
    // their offset from this count.
    const size_t before = log.lines().size();
    auto cloud = make(true);
    const std::vector<std::string> lines = log.lines();
    // No poll has run here: both lines must exist as soon as the constructor returns, asset first.
    // The assertion also guards the two indexed reads below.
    ASSERT_EQ(before + 2, lines.size());
    EXPECT_EQ("cloud: asset sample_asset.txt failed (offline setting)", lines[before]);
    EXPECT_EQ("cloud: content " + contentUrl() + " failed (offline setting)", lines[before + 1]);
}

TEST_F(CloudDownloadsTest, AFailedLoginNamesTheSamplesOnce) {
    fault("/session/1/apps/PlumoraFull/sessions", cloudsim::Fault::REPLY, -1);
    auto cloud = make(false);
    ASSERT_TRUE(pollUntil(*cloud, 2));
    // Goes on polling after both failures are in, because a later poll that reported the samples
    // again would raise the count above two.
    for (int i = 0; i < 20; ++i) {
        cloud->pollCloudConfiguration();
        lang::event::EventProcessor::getDefault().process(0);
    }
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("cloud: asset sample_asset.txt failed (not logged in)", lines[0]);
}

}  // namespace

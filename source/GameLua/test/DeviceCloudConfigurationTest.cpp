// The game's cloud configuration against the local cloud in-process: the account
// login on the identity's workers with the outcome logged on the main thread,
// the offline setting, a cloud that does not answer, injected faults with the
// retry a minute later, a second run as the previous user, and nothing secret in
// any captured log line.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <GameLua/services/DeviceCloudConfiguration.h>
#include <identity/Identity.h>
#include <identity/IdentityBase.h>
#include <identity/test/CloudFixture.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace {

constexpr const char* SESSIONS = "/session/1/apps/PlumoraFull/sessions";

// The engine's log records with the thread that wrote each (any thread).
class ThreadLog : public lang::log::Listener {
public:
    ThreadLog() { lang::log::addLogListener(this); }
    ~ThreadLog() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        lines_.push_back({r.message, std::this_thread::get_id()});
    }
    struct Line {
        std::string message;
        std::thread::id thread;
    };
    std::vector<Line> lines() const {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }
    // The "cloud: " lines but the analytics count (CloudAnalyticsTest checks it)
    // and the sample downloads (CloudDownloadsTest checks them).
    std::vector<std::string> cloudLines() const {
        std::vector<std::string> out;
        for (const Line& l : lines())
            if (l.message.rfind("cloud: ", 0) == 0 && l.message.rfind("cloud: analytics ", 0) != 0 &&
                l.message.rfind("cloud: asset ", 0) != 0 && l.message.rfind("cloud: content ", 0) != 0)
                out.push_back(l.message);
        return out;
    }
    std::string all() const {
        std::string out;
        for (const Line& l : lines()) out += l.message + "\n";
        return out;
    }

private:
    mutable std::mutex lock_;
    std::vector<Line> lines_;
};

class CloudConfigurationTest : public cloudtest::CloudFixture {
protected:
    std::unique_ptr<services::DeviceCloudConfiguration> make(const std::string& url, bool offline = false) {
        services::CloudSettings settings;
        settings.url = url;
        settings.offline = offline;
        return std::make_unique<services::DeviceCloudConfiguration>(
            CloudConfiguration::Parameters{"PlumoraFull", "2.6.9", cloudtest::SECRET, "apple", "HD"}, settings);
    }
    // Pumps the default event processor until the fetch delivered its outcome.
    static bool finish(services::DeviceCloudConfiguration& cloud) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (cloud.isFetching()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lang::event::EventProcessor::getDefault().process(0);
        }
        return true;
    }

    // The last session login the server received.
    cloudsim::Exchange lastLogin() const {
        cloudsim::Exchange last;
        for (const auto& x : server.journal())
            if (x.path == SESSIONS) last = x;
        return last;
    }

    lang::clock::ManualWallClock wall;
    ThreadLog engineLog;
};

TEST_F(CloudConfigurationTest, TheAccountLogsInOnItsWorkersAndTheMainThreadHearsOfIt) {
    auto cloud = make(server.url() + "/");  // a trailing "/" is dropped
    EXPECT_FALSE(cloud->getIdentity()->isLoggedIn());

    EXPECT_FALSE(cloud->pollCloudConfiguration());
    EXPECT_TRUE(cloud->isFetching());
    EXPECT_FALSE(cloud->pollCloudConfiguration()) << "polls during the fetch answer false";
    // The outcome waits for the main thread's pump, however long the login took.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cloud->account().isLoggedIn() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(cloud->isFetching());
    EXPECT_TRUE(engineLog.cloudLines().empty());
    ASSERT_TRUE(finish(*cloud));

    EXPECT_TRUE(cloud->pollCloudConfiguration());
    EXPECT_TRUE(cloud->getIdentity()->isLoggedIn());
    EXPECT_EQ(cloud->getIdentity(), cloud->getIdentity()) << "one identity shared by the cloud objects";
    const std::string publicId = cloud->account().getPublicAccountId();
    EXPECT_FALSE(publicId.empty());
    EXPECT_EQ(engineLog.cloudLines(),
              std::vector<std::string>{"cloud: account logged in, segment \"3, 7\", account state 0, public account id \"" +
                                       publicId + "\""});
    for (const auto& l : engineLog.lines()) {
        if (l.message.rfind("cloud: ", 0) == 0) {
            EXPECT_EQ(l.thread, std::this_thread::get_id());
        }
    }

    ASSERT_EQ(server.count(SESSIONS), 1u) << "one fetch, one login";
    const cloudsim::Exchange x = lastLogin();
    EXPECT_EQ(x.path, SESSIONS);
    const util::JSON access = util::JSON::parse(x.body)["access"];
    EXPECT_EQ(access.getString("clientId"), "PlumoraFull");
    EXPECT_EQ(access.getString("clientVersion"), "2.6.9");
    EXPECT_EQ(access.getString("distributionChannel"), "apple");
    EXPECT_EQ(access.getString("definition"), "HD");
    EXPECT_TRUE(server.identity().isValidAccessToken(cloud->account().getCurrentAccessToken()));
    const qvs::Tokens t = dynamic_cast<qvs::IdentityBase&>(*cloud->account().getImpl()).getTokens();
    expectNoSecretsIn(engineLog.all() + log.all(), {t.getAccessToken(), t.getRefreshToken()});

    // The next run logs in as the same account with the stored refresh token.
    cloud.reset();
    auto next = make(server.url());
    next->pollCloudConfiguration();
    ASSERT_TRUE(finish(*next));
    EXPECT_TRUE(next->pollCloudConfiguration());
    EXPECT_EQ(publicId, next->account().getPublicAccountId());
    EXPECT_EQ(util::JSON::parse(lastLogin().body)["refresh"].getString("token"), t.getRefreshToken());
}

TEST_F(CloudConfigurationTest, OfflineSendsNothingAndPlaysOn) {
    auto cloud = make(server.url(), true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(cloud->pollCloudConfiguration());
        EXPECT_FALSE(cloud->isFetching());
        wall.advanceSeconds(120);
    }
    EXPECT_EQ(engineLog.cloudLines(), std::vector<std::string>{"cloud: offline (offline setting)"});
    EXPECT_EQ(server.count(SESSIONS), 0u);
    EXPECT_FALSE(cloud->getIdentity()->isLoggedIn());
}

// No server listens: the transport's error is logged, and the next fetch starts
// on the first poll more than a minute after the failed one started.
TEST_F(CloudConfigurationTest, NoAnswerIsOfflineAndRetriedAfterAMinute) {
    const std::string url = server.url();
    server.stop();
    auto cloud = make(url);
    EXPECT_FALSE(cloud->pollCloudConfiguration());
    ASSERT_TRUE(finish(*cloud));
    const std::vector<std::string> lines = engineLog.cloudLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("cloud: offline (HTTP Exception: HTTP request failed with code ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; code -1)"), std::string::npos) << lines[0];

    wall.advanceSeconds(60);
    EXPECT_FALSE(cloud->pollCloudConfiguration());
    EXPECT_FALSE(cloud->isFetching()) << "60 s after the start: not yet";
    wall.advanceSeconds(1);
    EXPECT_FALSE(cloud->pollCloudConfiguration());
    EXPECT_TRUE(cloud->isFetching());
    ASSERT_TRUE(finish(*cloud));
    EXPECT_EQ(engineLog.cloudLines().size(), 2u);
    EXPECT_FALSE(cloud->getIdentity()->isLoggedIn());
}

// Each fault on the login: "cloud: offline" with the failure, the identity still
// logged out, and the retry a minute later logs the device in.
TEST_F(CloudConfigurationTest, InjectedFaultsAreOfflineUntilTheRetrySucceeds) {
    net::setDefaultIdleTimeoutMillis(300);
    const struct {
        cloudsim::Fault::Kind kind;
        int status;
        std::string body;
        std::string line;  // start of the offline line
    } cases[] = {
        {cloudsim::Fault::REPLY, 503, "{}", "cloud: offline (Login failed: {}; code 503)"},
        {cloudsim::Fault::REPLY, 400, "{}", "cloud: offline (Client credentials are not valid; code 4)"},
        {cloudsim::Fault::REPLY, 412, "later", "cloud: offline (later; code 3)"},
        {cloudsim::Fault::MALFORMED, 0, "", "cloud: offline ("},
        {cloudsim::Fault::RESET, 0, "", "cloud: offline (HTTP Exception: HTTP request failed with code "},
        {cloudsim::Fault::STALL, 0, "", "cloud: offline (HTTP Exception: HTTP request failed with code -1001"},
    };
    std::vector<std::string> issued;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto cloud = make(server.url());
        cloudsim::Fault f;
        f.path = SESSIONS;
        f.kind = c.kind;
        f.count = 1;
        f.status = c.status;
        f.body = c.body;
        server.addFault(f);
        const size_t before = engineLog.cloudLines().size();
        cloud->pollCloudConfiguration();
        ASSERT_TRUE(finish(*cloud));
        std::vector<std::string> lines = engineLog.cloudLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back().rfind(c.line, 0), 0u) << lines.back();
        EXPECT_FALSE(cloud->pollCloudConfiguration());
        EXPECT_FALSE(cloud->getIdentity()->isLoggedIn());

        wall.advanceSeconds(61);
        EXPECT_FALSE(cloud->pollCloudConfiguration());
        ASSERT_TRUE(finish(*cloud));
        EXPECT_TRUE(cloud->pollCloudConfiguration());
        lines = engineLog.cloudLines();
        EXPECT_EQ(lines.back().rfind("cloud: account logged in, segment ", 0), 0u) << lines.back();
        issued.push_back(cloud->account().getCurrentAccessToken());
        issued.push_back(cloud->account().getImpl()->getRefreshToken());
    }
    expectNoSecretsIn(engineLog.all() + log.all(), issued);
}

// An identity already logged in needs no login; a cleared flag is set again by
// the next fetch without a request.
TEST_F(CloudConfigurationTest, ALoggedInIdentityIsFetchedWithoutALogin) {
    auto cloud = make(server.url());
    cloud->account().getImpl()->getAccessToken(true);
    EXPECT_FALSE(cloud->pollCloudConfiguration());
    ASSERT_TRUE(finish(*cloud));
    EXPECT_TRUE(cloud->pollCloudConfiguration());
    cloud->clearFetched();
    wall.advanceSeconds(61);
    EXPECT_FALSE(cloud->pollCloudConfiguration());
    ASSERT_TRUE(finish(*cloud));
    EXPECT_TRUE(cloud->pollCloudConfiguration());
    EXPECT_EQ(server.count(SESSIONS), 1u);
    EXPECT_TRUE(engineLog.cloudLines().empty());
}

// Destroyed while its login stalls: the login ends on the identity's worker and
// nobody hears of it.
TEST_F(CloudConfigurationTest, DestroyedDuringAFetch) {
    net::setDefaultIdleTimeoutMillis(300);
    fault(SESSIONS, cloudsim::Fault::STALL);
    auto cloud = make(server.url());
    cloud->pollCloudConfiguration();
    while (server.count(SESSIONS) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cloud.reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end) {
        lang::event::EventProcessor::getDefault().process(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(engineLog.cloudLines().empty());
}

}  // namespace

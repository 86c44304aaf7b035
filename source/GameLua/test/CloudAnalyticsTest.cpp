// The cloud configuration's analytics: the pipeline over the device identity
// starts with the configuration, online or not, counts its own start event and
// then every engine event, and stops listening when the configuration goes.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <GameLua/services/DeviceCloudConfiguration.h>
#include <identity/test/CloudFixture.h>
#include <lang/Analytics.h>
#include <lang/Log.h>

namespace {

class AnalyticsLines : public lang::log::Listener {
public:
    AnalyticsLines() { lang::log::addLogListener(this); }
    ~AnalyticsLines() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        if (r.message.rfind("cloud: analytics", 0) == 0) lines_.push_back(r.message);
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> g(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

class CloudAnalytics : public cloudtest::CloudFixture {
protected:
    std::unique_ptr<services::DeviceCloudConfiguration> make(bool offline) {
        services::CloudSettings settings;
        settings.url = server.url();
        settings.offline = offline;
        return std::make_unique<services::DeviceCloudConfiguration>(
            CloudConfiguration::Parameters{"PlumoraFull", "2.6.9", cloudtest::SECRET, "apple", "HD"}, settings);
    }
    AnalyticsLines log;
};

// Counts the events that reach the engine's dispatch beside the configuration's pipeline.
class Probe : public lang::analytics::Listener {
public:
    void onAnalyticsEvent(const lang::analytics::Record& r) override { names.push_back(r.name); }
    std::vector<std::string> names;
};

TEST_F(CloudAnalytics, StartsWithTheConfigurationAndCountsItsStartEvent) {
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        const size_t before = log.lines().size();
        {
            auto cloud = make(offline);
            ASSERT_EQ(log.lines().size(), before + 1);
            EXPECT_EQ(log.lines().back(), "cloud: analytics 1 events queued");
        }
        // The configuration's listener is gone with it: an event now reaches only the probe.
        Probe probe;
        lang::analytics::addAnalyticsListener(&probe);
        lang::analytics::analyticsEvent("after", {});
        lang::analytics::removeAnalyticsListener(&probe);
        EXPECT_EQ(probe.names, std::vector<std::string>{"after"});
    }
    EXPECT_EQ(server.count("/identity/2.0/access"), 0u) << "analytics send nothing";
}

}  // namespace

#include <GameLua/services/DeviceCloudConfiguration.h>

#include <exception>
#include <optional>
#include <utility>

#include <core/Exception.h>
#include <core/LogMask.h>
#include <identity/WexelDeviceIdentity.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace services {

namespace {

// The services' view of the device identity.
class DeviceIdentityView : public Identity {
public:
    explicit DeviceIdentityView(std::shared_ptr<qvs::WexelDeviceIdentity> device) : device_(std::move(device)) {}
    bool isLoggedIn() const override { return device_->isLoggedIn(); }

private:
    std::shared_ptr<qvs::WexelDeviceIdentity> device_;
};

std::string baseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// What a fetch thread found out; copied to the main thread.
struct Outcome {
    enum Kind { LOGGED_IN, ALREADY_LOGGED_IN, FAILED } kind = FAILED;
    std::string segment;
    std::string error;  // masked
    int code = -1;
};

Outcome fetchOnce(qvs::WexelDeviceIdentity& device) {
    Outcome o;
    try {
        if (device.isLoggedIn()) {
            o.kind = Outcome::ALREADY_LOGGED_IN;
        } else {
            device.login();
            o.kind = Outcome::LOGGED_IN;
        }
        o.segment = device.getSegment();
    } catch (const qvs::Exception& e) {
        o.error = qvs::maskSecrets(e.what());
        o.code = e.getCode();
    } catch (const std::exception& e) {
        // Not a cloud failure (the registry, the platform), yet no reason to end
        // the game: the next fetch tries again.
        o.error = qvs::maskSecrets(e.what());
    }
    return o;
}

void logOffline(const std::string& error, int code) {
    lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: offline (%s; code %d)",
                   error.c_str(), code);
}

}  // namespace

struct DeviceCloudConfiguration::State {
    // Main thread.
    bool fetched = false;
    bool fetchInProgress = false;
    double lastFetchAttempt = 0;  // wall seconds of the last fetch's start
    bool closed = false;          // the configuration is gone: a late outcome is dropped
    // Written by the fetch thread before it posts; read on the main thread when
    // the post runs or after the thread was joined.
    std::optional<Outcome> pending;

    void deliverPending() {
        if (closed || !pending) return;
        const Outcome o = std::move(*pending);
        pending.reset();
        fetchInProgress = false;
        switch (o.kind) {
            case Outcome::LOGGED_IN:
                lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO,
                               "cloud: device logged in, segment \"%s\"", o.segment.c_str());
                fetched = true;
                break;
            case Outcome::ALREADY_LOGGED_IN: fetched = true; break;
            case Outcome::FAILED: logOffline(o.error, o.code); break;
        }
    }
};

DeviceCloudConfiguration::DeviceCloudConfiguration(const Parameters& p, const CloudSettings& settings)
    : offline_(settings.offline),
      device_(std::make_shared<qvs::WexelDeviceIdentity>(baseUrl(settings.url), p.productId, p.clientVersion,
                                                         p.clientSecret, "", p.distributionChannel, p.definition,
                                                         "")),
      identity_(std::make_shared<DeviceIdentityView>(device_)),
      state_(std::make_shared<State>()) {
    if (offline_)
        lang::log::log("Cloud", __FILE__, __func__, __LINE__, lang::log::INFO, "cloud: offline (offline setting)");
}

DeviceCloudConfiguration::~DeviceCloudConfiguration() {
    // A login that ends as the game does is still reported.
    if (thread_.joinable()) thread_.join();
    state_->deliverPending();
    state_->closed = true;
}

std::shared_ptr<Identity> DeviceCloudConfiguration::getIdentity() { return identity_; }

bool DeviceCloudConfiguration::pollCloudConfiguration() {
    State& s = *state_;
    if (s.fetched) return true;
    if (offline_ || s.fetchInProgress) return false;
    const double now = lang::clock::wallSeconds();
    if (now > s.lastFetchAttempt + RETRY_SECONDS) {
        s.lastFetchAttempt = now;
        startFetch();
    }
    return false;
}

void DeviceCloudConfiguration::startFetch() {
    // The previous fetch has delivered its outcome: its thread is at its end.
    if (thread_.joinable()) thread_.join();
    state_->fetchInProgress = true;
    std::shared_ptr<qvs::WexelDeviceIdentity> device = device_;
    std::shared_ptr<State> state = state_;
    try {
        lang::Thread started(
            [device, state]() {
                lang::setCurrentThreadName("CloudConfigurationFetch");
                state->pending = fetchOnce(*device);
                lang::event::EventProcessor::getDefault().enqueueFunction(0, [state]() { state->deliverPending(); },
                                                                          0);
            },
            true);
        thread_.swap(started);
    } catch (const std::exception& e) {
        state_->fetchInProgress = false;
        logOffline(e.what(), -1);
    }
}

void DeviceCloudConfiguration::clearFetched() { state_->fetched = false; }

bool DeviceCloudConfiguration::isFetching() const { return state_->fetchInProgress; }

qvs::WexelDeviceIdentity& DeviceCloudConfiguration::deviceIdentity() { return *device_; }

}  // namespace services

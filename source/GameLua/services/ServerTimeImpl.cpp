#include <GameLua/services/ServerTimeImpl.h>

#include <cmath>

#include <GameLua/services/SessionLogin.h>
#include <core/NetworkTime.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

namespace services {

ServerTimeImpl::ServerTimeImpl(std::shared_ptr<qvs::IdentitySessionBase> identity,
                               std::shared_ptr<SessionLogin> login)
    : identity_(std::move(identity)),
      login_(std::move(login)),
      networkTime_(std::make_shared<qvs::NetworkTime>(identity_)) {}

ServerTimeImpl::~ServerTimeImpl() {
    thread_ = nullptr;        // joins: the thread holds the network time while it issues the request
    networkTime_.reset();     // drops answers already posted
}

int64_t ServerTimeImpl::serverSeconds() const {
    return static_cast<int64_t>(std::floor(lang::clock::wallSeconds())) - timeDifference_;
}

ServerTime::EServerTimeError ServerTimeImpl::classify(const std::string& message) {
    if (message.find("SSL Connect Error") != std::string::npos &&
        message.find("Couldn't resolve host name") == std::string::npos)
        return ServerTime::ERROR_SSL_CONNECT_ERROR;
    return ServerTime::ERROR_COULD_NOT_RESOLVE_HOST;
}

void ServerTimeImpl::synchronizeServerTime() {
    if (syncInProgress_) return;
    syncInProgress_ = true;
    if (!login_) {
        startSync();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    login_->whenSettled([this, alive] {
        if (alive.lock()) startSync();
    });
}

void ServerTimeImpl::startSync() {
    std::shared_ptr<qvs::NetworkTime> service = networkTime_;
    // The callbacks run on the main thread, posted by the network time, which
    // this object outlives (see the destructor).
    qvs::NetworkTime::OnTime onTime = [this](unsigned long long seconds) { this->onTime(seconds); };
    qvs::NetworkTime::OnError onError = [this](int, const std::string& message) { this->onError(message); };
    // Releasing the previous thread object joins it; it ended long ago.
    thread_ = new lang::Thread([service, onTime, onError] { service->sync(onTime, onError); }, true);
}

void ServerTimeImpl::onTime(unsigned long long serverSeconds) {
    lastServerTime_ = serverSeconds;
    timeDifference_ =
        static_cast<int64_t>(std::floor(lang::clock::wallSeconds())) - static_cast<int64_t>(serverSeconds);
    syncStatus_ = 0;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ServerTime::EVENT_SYNCHRONIZED);
    syncInProgress_ = false;
}

void ServerTimeImpl::onError(const std::string& message) {
    syncStatus_ = 1;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ServerTime::EVENT_ERROR, classify(message));
    syncInProgress_ = false;
}

}  // namespace services

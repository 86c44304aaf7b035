// The notifications bridge: local notifications for the scripts, the device
// token of the push facade and the cloud registration on the registration thread.
#include <GameLua/GameLua.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include <GameLua/services/PushService.h>
#include <core/Exception.h>
#include <lang/Log.h>
#include <lang/Thread.h>

namespace {

const char* const SOURCE = "source/GameLua";
const char* const INACTIVITY_EVENT = "EID_INACTIVITY_NOTIFICATION_3";
const float INACTIVITY_SECONDS = 86400.0f;

// The cloud registrations of every game in the process, sent one at a time in
// the order they were asked for, so the last switch is what the server keeps.
// One detached thread runs them; it is started with the first registration and
// blocks here between them. The queue is never destroyed: the thread may still
// wait on it while the process exits.
class RegistrationQueue {
public:
    static RegistrationQueue& shared() {
        static RegistrationQueue* const queue = new RegistrationQueue();
        return *queue;
    }

    // Main thread. Throws std::system_error when the thread cannot be started;
    // the job is then dropped and the next post tries again.
    void post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            lang::Thread thread([this] { run(); }, false);
            thread.detach();
            started_ = true;
        }
        jobs_.push_back(std::move(job));
        ready_.notify_one();
    }

private:
    RegistrationQueue() = default;

    // The registration thread; a job reports its own failures.
    void run() {
        lang::setCurrentThreadName("push registration");
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;  // guards everything below
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool started_ = false;
};

}  // namespace

bool GameLua::addLocalNotificationAfter(const std::string& eventName, float seconds, const std::string& text) {
    if (analyticsManager)
        analyticsManager->logEvent("Push Notification Sent", {{"Type", eventName}, {"TextString", text}});
    // The facade of this platform takes no icon and no fourth string; the game's
    // would always be "drawable/notification_icon" and "".
    return localNotifications->addNotificationAfter(eventName, text, seconds);
}

bool GameLua::removeLocalNotification(const std::string& eventName) {
    localNotifications->cancelNotification(eventName);
    return true;
}

void GameLua::removeAllLocalNotifications() {
    // Scheduled first and cleared with the rest: nothing stays scheduled.
    localNotifications->addNotificationAfter(INACTIVITY_EVENT, "(empty)", INACTIVITY_SECONDS);
    localNotifications->cancelAllNotifications();
}

void GameLua::setLocalNotificationCallback(const std::string& name) { localNotificationCallback = name; }

void GameLua::setNotificationsEnabled(bool enabled) {
    if (!enabled) removeAllLocalNotifications();
    setRemoteNotificationsEnabled(enabled);
}

void GameLua::onLocalNotification(const std::string& eventName) {
    if (localNotificationCallback.empty()) return;
    call(localNotificationCallback.c_str(), eventName);
}

void GameLua::onRemoteNotification(const std::string&) {}

void GameLua::onDeviceTokenReceived(const std::string& token) {
    if (!deviceToken.empty()) return;
    deviceToken = token;
    bool enabled = true;
    if (isTable("settings")) {
        lua::LuaTable settings = tableField("settings");
        if (settings.isBoolean("remoteNotificationsDisabled"))
            enabled = !settings.get<bool>("remoteNotificationsDisabled");
    }
    setRemoteNotificationsEnabled(enabled);
}

void GameLua::setRemoteNotificationsEnabled(bool enabled) {
    pf::RemoteNotifications::registerForNotifications(enabled);
    try {
        // The thread gets copies of what it needs and never touches this object,
        // which may be destroyed while it runs.
        std::shared_ptr<services::PushService> push;
        if (!deviceToken.empty() && cloudConfiguration) {
            push = services::current().makePushService(cloudConfiguration->getIdentity());
        }
        std::string token = deviceToken;
        RegistrationQueue::shared().post(
            [enabled, push, token] { registerForNotificationService(enabled, push, token); });
    } catch (const std::exception&) {
        lang::log::log("", SOURCE, "setRemoteNotificationsEnabled", __LINE__, lang::log::ERROR,
                       "Can't create thread in GameLua::setRemoteNotificationsEnabled");
    }
}

void GameLua::registerForNotificationService(bool enabled, const std::shared_ptr<services::PushService>& push,
                                             const std::string& token) {
    if (!push || token.empty()) return;
    try {
        push->registerDevice(enabled, token);
    } catch (const qvs::Exception& e) {
        lang::log::log("", SOURCE, "registerForNotificationService", __LINE__, lang::log::WARNING,
                       "Can't registerDevice to Remote Notification Service: %s", e.what());
    } catch (...) {
        lang::log::log("", SOURCE, "registerForNotificationService", __LINE__, lang::log::WARNING,
                       "Can't registerDevice to Remote Notification Service. Unknown exception");
    }
}

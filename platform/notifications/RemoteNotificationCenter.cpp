// Simulated push registration: tokens, failures and payloads arrive on the main
// thread through the default event processor.
#include <notifications/RemoteNotificationCenter.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include <device/DeviceProfile.h>
#include <lang/EventProcessor.h>

namespace platform {
namespace {

// A zero delay still means a later call: fn runs when the processor is next pumped, not inside the
// method that posts it.
void post(std::function<void()> fn) { lang::event::EventProcessor::getDefault().enqueueFunction(0, std::move(fn), 0.0f); }

// getrandom may return fewer bytes than asked, so the loop continues at the first unfilled one:
// after 20 bytes it asks for 12 more at offset 20. An interrupted call is repeated. On another
// error the bytes already received stay and just the rest is filled by formula.
std::string makeToken() {
    std::string bytes(32, '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(&bytes[filled], bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Without randomness a fixed simulated token still identifies nothing.
            for (size_t i = filled; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
            break;
        }
        filled += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

RemoteNotificationCenter& RemoteNotificationCenter::shared() {
    static RemoteNotificationCenter center;
    return center;
}

const std::string& RemoteNotificationCenter::simulatedToken() {
    static const std::string token = makeToken();
    return token;
}

// atof reads the leading number, so versions compare by value and not as text: "7.1" gives false,
// "8.0" and "10.2" give true. Text without a leading number reads as 0 and gives false.
bool RemoteNotificationCenter::answersNewerRegistration() const {
    return std::atof(currentDevice().systemVersion.c_str()) >= 8.0;
}

void RemoteNotificationCenter::registerForRemoteNotifications() {
    ++registrations_;
    deliverRegistration();
}

// The mask is readable at once, whereas registered_ changes when the outcome is delivered.
void RemoteNotificationCenter::registerForRemoteNotificationTypes(int types) {
    ++registrations_;
    types_ = types;
    deliverRegistration();
}

void RemoteNotificationCenter::unregisterForRemoteNotifications() {
    registered_ = false;
    types_ = 0;
    // Outcomes of registrations still on their way are dropped.
    ++generation_;
}

// The outcome is decided now and captured by value, so a script changed before the pump affects
// later registrations but not this one. A scripted failure wins over a scripted token.
void RemoteNotificationCenter::deliverRegistration() {
    const unsigned generation = generation_;
    if (!failure_.empty()) {
        const std::string description = failure_;
        post([this, generation, description] {
            if (generation != generation_) return;
            registered_ = false;
            if (handlers_.onFailure) handlers_.onFailure(description);
        });
        return;
    }
    const std::optional<std::string> token = tokenScripted_ ? token_ : std::optional<std::string>(simulatedToken());
    post([this, generation, token] {
        // An entry posted at generation 0 finds 1 after an unregister or reset and does nothing.
        if (generation != generation_) return;
        // Set before the handler runs, so the handler already sees the registered state. A nil
        // token counts as registered too.
        registered_ = true;
        if (handlers_.onToken) handlers_.onToken(token);
    });
}

void RemoteNotificationCenter::setScriptedToken(const std::optional<std::string>& token) {
    tokenScripted_ = true;
    token_ = token;
}

void RemoteNotificationCenter::setScriptedFailure(const std::string& description) { failure_ = description; }

// Works without a registration, but shares the generation check: unregistering before the pump
// drops the payload as well.
void RemoteNotificationCenter::injectNotification(const lang::Ptr<util::PlatformObject>& payload) {
    const unsigned generation = generation_;
    post([this, generation, payload] {
        if (generation != generation_) return;
        if (handlers_.onNotification) handlers_.onNotification(payload);
    });
}

void RemoteNotificationCenter::reset() {
    handlers_ = Handlers();
    registered_ = false;
    registrations_ = 0;
    types_ = 0;
    tokenScripted_ = false;
    token_.reset();
    failure_.clear();
    // Counted up rather than set back to 0, because an old entry could then match the generation
    // again and reach the new handlers.
    ++generation_;
}

}  // namespace platform

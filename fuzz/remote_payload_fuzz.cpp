// Fuzz target: a remote-notification payload on its way to the game: JSON text ->
// util::PlatformObject -> the JSON text the relay carries -> every listener. The
// relay must hand the text through unchanged and keep it for a later listener.
// A payload whose text is not UTF-8 is refused by payloadFromJSON; a number
// beyond double range is dropped, so every payload read has a JSON text.
#include <lang/Exception.h>
#include <notifications/PayloadJSON.h>
#include <pf/RemoteNotifications.h>
#include <util/JSON.h>
#include <util/PlatformObjectJSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Last : pf::RemoteNotificationsListener {
    void onRemoteNotification(const std::string& payload) override { text = payload; }
    void onDeviceTokenReceived(const std::string&) override {}
    std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    lang::Ptr<util::PlatformObject> payload;
    try {
        payload = platform::payloadFromJSON(input);
    } catch (const lang::Exception&) {
        return 0;
    }
    const std::string text = util::toJSONString(payload.get());
    // A dictionary made from JSON always has a JSON form.
    if (text.empty()) std::abort();
    pf::RemoteNotifications::resetRelayForTesting();
    Last first, late;
    pf::RemoteNotifications::addListener(&first);
    pf::RemoteNotifications::notifyRemoteNotification(text);
    if (first.text != text) std::abort();
    pf::RemoteNotifications::addListener(&late);
    if (late.text != text) std::abort();
    // The relay's text is JSON again, and written again byte for byte.
    if (util::JSON::parse(text).toString(true) != text) std::abort();
    pf::RemoteNotifications::resetRelayForTesting();
    return 0;
}

// Fuzz target: the local-notification store reader. The input is the store file's
// text; a store it accepts must write out and read back (else the next launch
// would move the whole store aside) with the same ids, texts and badges, and its
// text must be written again byte for byte. The one allowed refusal: a text that
// is not UTF-8, which the writer refuses (and schedule() too).
#include <lang/Exception.h>
#include <util/JSON.h>
#include <notifications/LocalNotificationCenter.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::LocalNotification> store;
    try {
        store = platform::LocalNotificationCenter::parse(text);
    } catch (const lang::Exception&) {
        return 0;
    }
    std::string written;
    try {
        written = platform::LocalNotificationCenter::serialize(store);
    } catch (const util::JSON::NotUTF8&) {
        return 0;
    }
    const std::vector<platform::LocalNotification> again = platform::LocalNotificationCenter::parse(written);
    if (again.size() != store.size()) std::abort();
    for (size_t i = 0; i < store.size(); ++i) {
        if (again[i].id != store[i].id || again[i].badgeNumber != store[i].badgeNumber ||
            again[i].userInfo != store[i].userInfo || again[i].alertBody != store[i].alertBody ||
            again[i].alertAction != store[i].alertAction || again[i].timeZone != store[i].timeZone)
            std::abort();
    }
    if (platform::LocalNotificationCenter::serialize(again) != written) std::abort();
    return 0;
}

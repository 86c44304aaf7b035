// Fuzz target: the local-notification store reader. The input is the store file's
// text; a store it accepts must write out and read back (else the next launch
// would move the whole store aside) with the same ids and badges. Texts are not
// compared: the JSON layer normalises invalid UTF-8 and control characters.
#include <lang/Exception.h>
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
    const std::vector<platform::LocalNotification> again =
        platform::LocalNotificationCenter::parse(platform::LocalNotificationCenter::serialize(store));
    if (again.size() != store.size()) std::abort();
    for (size_t i = 0; i < store.size(); ++i) {
        if (again[i].id != store[i].id || again[i].badgeNumber != store[i].badgeNumber ||
            again[i].userInfo.size() != store[i].userInfo.size())
            std::abort();
    }
    return 0;
}

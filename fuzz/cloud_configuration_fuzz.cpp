// Fuzz target for the remote configuration's answer reader: any text gives a
// table with one entry per member of "config" (none without an object there),
// a JSON parse error, or the unsupported-type refusal.
#include <core/Exception.h>
#include <core/detail/ConfigurationImpl.h>
#include <util/JSON.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::detail::ConfigurationTable table = qvs::detail::parseConfiguration(text);
        const util::JSON root = util::JSON::parse(text);
        const util::JSON::Object* config = root.tryGetObject("config");
        if (table.size() != (config ? config->size() : 0)) std::abort();
    } catch (const util::JSON::JSONException&) {
    } catch (const qvs::Exception& e) {
        if (std::strcmp(e.what(),
                        "JSON parse error when parsing session configuration: unsupported property value type") != 0)
            std::abort();
    }
    return 0;
}

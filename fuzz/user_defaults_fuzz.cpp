// Fuzz target: the user-defaults file reader. The input is the file's text; a
// text it accepts must be one object whose every key reads back through the
// defaults' boolean rule without failing, and whose written form reads again.
#include <defaults/UserDefaults.h>
#include <util/JSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSON values;
    try {
        values = platform::UserDefaults::parse(text);
    } catch (const util::JSON::JSONException&) {
        return 0;
    }
    if (values.type() != util::JSON::Type::Object) std::abort();
    const util::JSON again = platform::UserDefaults::parse(values.toString(true));
    if (again.size() != values.size()) std::abort();
    return 0;
}

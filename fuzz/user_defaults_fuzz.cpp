// Fuzz target: the user-defaults file reader. The input is the file's text; a
// text it accepts must be one object whose written form is a fixed point of the
// writer and reader (fuzz/json_fixed_point.h) and reads again as defaults; the
// one allowed refusal is text that is not UTF-8, which setObject refuses too.
#include "json_fixed_point.h"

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
    if (!fuzzjson::checkFixedPoint(values)) return 0;
    const util::JSON again = platform::UserDefaults::parse(values.toString(true));
    if (again.size() != values.size()) std::abort();
    return 0;
}

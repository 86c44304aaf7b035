// Fuzz target for the JSON reader: any bytes either parse or throw
// util::JSON::ParseError; whatever parses is written back (compact and pretty)
// and must be a fixed point (fuzz/json_fixed_point.h). The one allowed refusal:
// the writer refuses a key or string that is not UTF-8 (util::JSON::NotUTF8).
#include "json_fixed_point.h"

#include <util/JSON.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSON value;
    try {
        value = util::JSON::parse(text);
    } catch (const util::JSON::ParseError&) {
        return 0;
    }
    fuzzjson::checkFixedPoint(value);
    return 0;
}

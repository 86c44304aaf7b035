// Fuzz target for the JSON reader: any bytes either parse or throw
// util::JSON::ParseError; whatever parses is written back (compact and pretty)
// and that text must parse again. The one allowed refusal: the writer drops bytes
// that are not UTF-8, so keys differing only in such bytes come back as duplicates.
#include <util/JSON.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSON value;
    try {
        value = util::JSON::parse(text);
    } catch (const util::JSON::ParseError&) {
        return 0;
    }
    for (bool pretty : {false, true}) {
        const std::string written = value.toString(pretty);
        try {
            const util::JSON again = util::JSON::parse(written);
            if (again.type() != value.type() || again.size() != value.size()) std::abort();
        } catch (const util::JSON::ParseError& e) {
            if (e.reason() != "Duplicate key in JSON object") std::abort();
        }
    }
    return 0;
}

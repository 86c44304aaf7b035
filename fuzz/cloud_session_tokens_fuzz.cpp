// Fuzz target for tokens from the session form: any JSON text gives tokens or
// a util::JSON exception (parse error, missing key, wrong type).
#include <identity/Tokens.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::Tokens t(util::JSON::parse(text));
        (void)t.isExpired();
    } catch (const util::JSON::JSONException&) {
    }
    return 0;
}

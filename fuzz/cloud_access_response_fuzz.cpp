// Fuzz target for the device login's answer parser: any text gives tokens with
// both tokens set, or qvs::Exception with one of the parser's two messages.
#include <core/Exception.h>
#include <identity/LevelOneLogin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::Tokens t = qvs::parseAccessResponse(text);
        if (t.getAccessToken().empty() || t.getRefreshToken().empty()) std::abort();
    } catch (const qvs::Exception& e) {
        if (std::strcmp(e.what(), "JSON parse error when parsing access response") != 0 &&
            std::strcmp(e.what(), "Server responded with empty access token") != 0)
            std::abort();
    }
    return 0;
}

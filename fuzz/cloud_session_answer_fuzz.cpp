// Fuzz target for the session login's 200 answer: any body gives tokens, a
// profile and a configuration object, or a util::JSON exception, or qvs::Exception.
#include <core/Exception.h>
#include <identity/detail/SessionAnswer.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const qvs::identity::SessionAnswer answer = qvs::identity::parseSessionAnswer(body);
        (void)answer.tokens.isExpired();
        (void)answer.profile.getPersonal().size();
        (void)answer.config.size();
    } catch (const util::JSON::JSONException&) {
    } catch (const qvs::Exception&) {
    }
    return 0;
}

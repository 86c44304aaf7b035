// Fuzz target for the account profile reader: any text gives a profile, the JSON
// parser's util::JSON::ParseError, or qvs::Exception; the writer takes any
// profile the reader gave, but for the writer's one refusal: a text that is not
// UTF-8 (util::JSON::NotUTF8), which no JSON text could hold.
#include <core/Exception.h>
#include <identity/UserProfileJsonParser.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        qvs::UserProfileJsonParser parser;
        const qvs::UserProfile profile = parser.parse(text);
        try {
            (void)parser.toJson(profile).toString(false);
        } catch (const util::JSON::NotUTF8&) {
        }
        (void)profile.getImageAssets().size();
        (void)qvs::UserProfile(profile).getSocialNetworks().size();
    } catch (const util::JSON::ParseError&) {
    } catch (const qvs::Exception&) {
    }
    return 0;
}

// Fuzz target for the strict reading of a consents answer: every input gives a
// whole list or a std::exception, never a partial list or another throw.
#include <privacy/Consents.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        for (const qvs::Consents::Consent& c : qvs::Consents::parseConsents(body)) {
            if (c.answer < qvs::Consents::NOT_ANSWERED || c.answer > qvs::Consents::NO) std::abort();
            for (const auto& s : c.sections) (void)(s.id.size() + s.text.size() + s.locale.size() + s.url.size());
        }
    } catch (const std::exception&) {
    }
    return 0;
}

// Fuzz target for the erasure dialog's outside data: the first byte picks the
// erasure answer (even) or an erasure texts file (odd), the rest is the text.
// Each is read whole or rejected with a std::exception; a texts file's title is
// also rendered as the dialog renders it.
#include <privacy/Eraser.h>
#include <privacy/detail/ErasureTexts.h>

#include <lang/Format.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (data[0] % 2 == 0) {
            const qvs::Eraser::Erasure e = qvs::Eraser::parseErasure(text);
            if (e.state < qvs::Eraser::NONE || e.state > qvs::Eraser::FAILED) std::abort();
        } else {
            const qvs::detail::ErasureTexts t = qvs::detail::parseErasureTexts(text);
            (void)lang::Format(t.title, std::string("Jan 1, 2100, 12:00 AM")).toString();
        }
    } catch (const std::exception&) {
    }
    return 0;
}

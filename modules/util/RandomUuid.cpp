/*
 * Draws 16 bytes from the kernel, overwrites the version and variant bits and prints the result as
 * hex.
 */
#include <util/RandomUuid.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <lang/Exception.h>
#include <lang/Format.h>

namespace util {

std::string randomUuid() {
    uint8_t b[16];
    size_t filled = 0;
    while (filled < sizeof b) {
        // The call may deliver fewer bytes than asked or be interrupted by a signal, so each round
        // requests only the rest.
        const ssize_t n = ::getrandom(b + filled, sizeof b - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw lang::Exception(lang::Format("UUID generation failed: {0}", std::strerror(errno)));
        }
        filled += static_cast<size_t>(n);
    }
    // These two steps fix 6 of the 128 bits and leave 122 random: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF below.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[b[i] >> 4]);
        text.push_back(digits[b[i] & 0x0f]);
    }
    return text;
}

}  // namespace util

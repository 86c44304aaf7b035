/*
 * Supplies the save-file key and the cloud client secret, each taken from an environment variable
 * when its value is well formed and from a built-in constant otherwise. A malformed setting is
 * reported by variable name only and then treated as if it were unset.
 */
#include <GameLua/detail/Keys.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <lang/Log.h>

namespace gamelua {
namespace detail {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Logs on each call; the static flag beside each caller is what limits it to one warning per
// variable.
void warnOnce(const char* variable) {
    lang::log::log("", "source/GameLua", "keys", __LINE__, lang::log::WARNING,
                   "%s is not valid, using the built-in value", variable);
}

}  // namespace

bool keyFromHex(const char* text, std::vector<uint8_t>& key) {
    // The exact length keeps the indexing below in range: the last pair read is text[62] and
    // text[63].
    if (!text || std::strlen(text) != 64) return false;
    std::vector<uint8_t> bytes(32);
    for (size_t i = 0; i < 32; ++i) {
        const int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The first digit is the high half: "1f" gives 1 << 4 | 15, which is 31.
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    key.swap(bytes);
    return true;
}

void writeSaveFileKey(std::vector<uint8_t>& key) {
    const char* setting = std::getenv(SAVE_KEY_VARIABLE);
    if (setting && *setting) {
        if (keyFromHex(setting, key)) return;
        static bool warned = false;
        if (!warned) warnOnce(SAVE_KEY_VARIABLE);
        warned = true;
    }
    // Sizes the vector to 32 whatever the caller passed, so the indexed writes below stay in
    // range.
    key.assign(32, 0);
    // The built-in default, written byte by byte so no copy sits in the image.
    key[0] = 0x5e; key[1] = 0x91; key[2] = 0x0c; key[3] = 0x7a; key[4] = 0x33; key[5] = 0xd8; key[6] = 0x41;
    key[7] = 0xb2; key[8] = 0x6f; key[9] = 0x08; key[10] = 0xe5; key[11] = 0x9d; key[12] = 0x27; key[13] = 0xc4;
    key[14] = 0x70; key[15] = 0x1b; key[16] = 0xa6; key[17] = 0x53; key[18] = 0xfe; key[19] = 0x12; key[20] = 0x89;
    key[21] = 0x3c; key[22] = 0xd0; key[23] = 0x64; key[24] = 0x0e; key[25] = 0xb7; key[26] = 0x4a; key[27] = 0x95;
    key[28] = 0x21; key[29] = 0xcf; key[30] = 0x78; key[31] = 0x06;
}

std::string cloudClientSecret() {
    const char* setting = std::getenv(CLIENT_SECRET_VARIABLE);
    if (setting && *setting) {
        bool valid = std::strlen(setting) == 32;
        // The cast matters because isalnum is undefined for negative char values.
        for (const char* p = setting; valid && *p; ++p) valid = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (valid) return setting;
        static bool warned = false;
        if (!warned) warnOnce(CLIENT_SECRET_VARIABLE);
        warned = true;
    }
    return "Pl2zCz0sPpbpFxsstm9801vW3jN9wM3i";
}

}  // namespace detail
}  // namespace gamelua

// Fuzz target: util::loadData (decrypt, then the first archive entry). The low
// three bits of byte 0 choose: bit 0 decrypt with a fixed AES-128 key, bit 1 unzip,
// bit 2 encrypt the rest under that key first, so that the archive readers see
// plaintext behind a successful decryption. ASCII '0'..'7' select the eight paths,
// so seeds start with a digit: "2" + a zip is a plain archive, "7" + a zip an
// encrypted one. The binary seeds are the zip and LZMA seeds of zip_fuzz and
// lzma_fuzz behind such a digit, made with
//   { printf 7; cat ../zip_fuzz/stored-deflated.zip; } > encrypted-zip
#include <io/IOException.h>
#include <io/MemoryAliasInputStream.h>
#include <lang/Exception.h>
#include <util/AesCipher.h>
#include <util/loadData.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool decrypt = data[0] & 1, unzip = data[0] & 2, encryptFirst = data[0] & 4;
    const std::vector<uint8_t> key = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                      0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (encryptFirst) {
        std::vector<uint8_t> sealed;
        util::AesCipher(key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_PKCS7)
            .encrypt(bytes, sealed);
        bytes = std::move(sealed);
    }
    io::MemoryAliasInputStream in(bytes.data(), bytes.size(), "fuzz.dat");
    std::optional<std::vector<uint8_t>> maybeKey;
    if (decrypt) maybeKey = key;
    try {
        const std::vector<uint8_t> out = util::loadData(in, maybeKey, unzip);
        // A decryption that was set up to succeed gives back the plaintext.
        if (decrypt && encryptFirst && !unzip && out != std::vector<uint8_t>(data + 1, data + size)) std::abort();
        if (!decrypt && !unzip && out != bytes) std::abort();
    } catch (const io::IOException&) {
        if (decrypt && encryptFirst && !unzip) std::abort();
    } catch (const lang::Exception&) {
    }
    return 0;
}

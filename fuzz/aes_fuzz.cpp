// Fuzz target: AES-CBC decryption with its padding checks. Byte 0 picks the key
// length (16/24/32) and the padding mode, the next key-length bytes are the key and
// the rest the ciphertext. Checked: the documented outcome of decrypt (refused
// partial blocks leave out untouched, a last byte above 16 fails, otherwise exactly
// that many bytes go), both core paths (AES instructions, tables) agree, and what
// decrypts encrypts back to the same plaintext.
#include <util/AesCipher.h>
#include <util/detail/AesCipherRijndael.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> rawDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, bool hardware) {
    util::detail::Rijndael core;
    core.setLengths(static_cast<int>(key.size() * 8), 128);
    core.setHardwareEnabled(hardware);
    core.expandDecryptKey(key.data());
    std::vector<uint8_t> out(in.size() / 16 * 16);
    core.decryptBlocks(in.data(), out.data(), in.size() / 16, util::detail::Rijndael::CBC);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keyBytes = 16 + 8 * (data[0] % 3);
    const int padMode = (data[0] / 3) % 3;
    if (size < 1 + keyBytes) return 0;
    const std::vector<uint8_t> key(data + 1, data + 1 + keyBytes);
    const std::vector<uint8_t> cipher(data + 1 + keyBytes, data + size);

    const std::vector<uint8_t> raw = rawDecrypt(key, cipher, false);
    if (util::detail::Rijndael::hardwareSupported() && rawDecrypt(key, cipher, true) != raw) std::abort();

    util::AesCipher aes(key, util::AesCipher::KEY_LENGTH_FROM_KEY, padMode);
    const std::vector<uint8_t> sentinel = {1, 2, 3};
    std::vector<uint8_t> plain = sentinel;
    const bool ok = aes.decrypt(cipher, plain);
    if (cipher.empty()) {
        if (!ok || plain != sentinel) std::abort();
        return 0;
    }
    if (cipher.size() % 16 != 0) {
        if (ok || plain != sentinel) std::abort();
        return 0;
    }
    if (padMode == util::AesCipher::PAD_MODE_NOPAD) {
        if (!ok || plain != raw) std::abort();
    } else {
        const uint8_t last = raw.back();
        if (ok != (last <= 16)) std::abort();
        const size_t kept = ok ? raw.size() - last : raw.size();
        if (plain.size() != kept || std::memcmp(plain.data(), raw.data(), kept) != 0) std::abort();
    }
    if (!ok || plain.empty()) return 0;
    // The same object encrypts what it decrypted, and gets it back.
    std::vector<uint8_t> again, back;
    if (padMode == util::AesCipher::PAD_MODE_NOPAD && plain.size() % 16 != 0) return 0;
    aes.encrypt(plain, again);
    if (!aes.decrypt(again, back) || back != plain) std::abort();
    return 0;
}

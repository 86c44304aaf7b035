// The engine's symmetric cipher for its own encrypted data (registry file,
// encrypted bundles): AES-128/192/256 in CBC mode with an all-zero initialisation
// vector and one of three paddings. The key copy is wiped when the cipher dies.
// One thread at a time per object: every call rebuilds the key schedule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <util/detail/AesCipherRijndael.h>

namespace util {

class AesCipher {
public:
    static constexpr size_t BLOCK_SIZE = 16;

    enum KeyLengthBits {
        KEY_LENGTH_FROM_KEY = 0,  // 16, 24 or 32 bytes
        KEY_LENGTH_128 = 1,
        KEY_LENGTH_192 = 2,
        KEY_LENGTH_256 = 3,
    };

    // n = 16 - (length mod 16) bytes of padding, so 1 to 16.
    enum PadMode {
        PAD_MODE_PKCS7 = 0,     // n bytes of value n
        PAD_MODE_ISO10126 = 1,  // n - 1 bytes of rand() % 255, then n
        PAD_MODE_NOPAD = 2,     // input must be whole blocks
    };

    // keyLengthBits and padMode take the enums above; other values throw
    // lang::Exception, as does a key of the wrong length.
    AesCipher(const std::vector<uint8_t>& key, int keyLengthBits, int padMode);
    ~AesCipher();
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    // Replaces out by the padded ciphertext. An empty in leaves out as it was.
    // PAD_MODE_NOPAD with a partial block throws lang::Exception, out untouched.
    void encrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
    // Replaces out by the plaintext without its padding. Only the last byte v is
    // examined: v above 16 fails (out keeps every decrypted byte), else v bytes are
    // removed. A length that is not whole blocks fails with out untouched. An empty
    // in succeeds and leaves out as it was.
    bool decrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

private:
    uint8_t key_[32];
    size_t keyLength_;
    int padMode_;
    detail::Rijndael core_;
};

}  // namespace util

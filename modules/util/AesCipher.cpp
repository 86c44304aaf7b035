// util::AesCipher: key checks, padding and CBC over the Rijndael core.
#include <util/AesCipher.h>

#include <lang/Exception.h>

#include <cstdlib>
#include <cstring>

namespace util {

// Encrypts and decrypts byte vectors in CBC mode by preparing the key, the sizes and the padding
// around a Rijndael core that does the block work. The constructor validates its arguments, copies
// the key and sets the core's lengths; encrypt and decrypt then expand that key for their own
// direction before touching any block. Both share the core's state, so the expansion must come
// directly before the matching block call.
AesCipher::AesCipher(const std::vector<uint8_t>& key, int keyLengthBits, int padMode)
    : key_(), keyLength_(0), padMode_(padMode) {
    detail::Rijndael::initTables();
    // Everything is checked before the key is copied, so a failed construction
    // leaves no key bytes behind.
    int bits;
    if (keyLengthBits < KEY_LENGTH_FROM_KEY || keyLengthBits > KEY_LENGTH_256)
        throw lang::Exception(lang::Format("Unexpected KeyLengthBits value"));
    if (keyLengthBits == KEY_LENGTH_FROM_KEY) {
        bits = static_cast<int>(key.size() * 8);
        if (bits != 128 && bits != 192 && bits != 256)
            throw lang::Exception(lang::Format("Key length ({0}) is not either 16, 24 or 32 octets", key.size()));
    } else {
        // Each enum step adds 64 bits: KEY_LENGTH_192 is 2, so 128 + 64 * 1 = 192 bits, or 24
        // bytes.
        bits = 128 + 64 * (keyLengthBits - KEY_LENGTH_128);
        if (key.size() != static_cast<size_t>(bits / 8))
            throw lang::Exception(
                lang::Format("Invalid key length for decrypter: {0}, expected: {1}", key.size(), bits / 8));
    }
    if (padMode < PAD_MODE_PKCS7 || padMode > PAD_MODE_NOPAD)
        throw lang::Exception(lang::Format("Unexpected PadMode value"));
    // The checks above leave only 16, 24 or 32 bytes, so the copy fits key_.
    std::memcpy(key_, key.data(), key.size());
    keyLength_ = key.size();
    core_.setLengths(bits, 128);
}

AesCipher::~AesCipher() {
    // Writing through a volatile pointer stops the compiler from dropping stores to an object that
    // is about to die.
    volatile uint8_t* p = key_;
    for (size_t i = 0; i < sizeof key_; ++i) p[i] = 0;
    core_.wipe();
}

void AesCipher::encrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    if (in.empty()) return;
    if (padMode_ == PAD_MODE_NOPAD) {
        if (in.size() % BLOCK_SIZE != 0)
            throw lang::Exception(lang::Format(
                "Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE"));
        out.resize(in.size());
        core_.expandEncryptKey(key_);
        core_.encryptBlocks(in.data(), out.data(), in.size() / BLOCK_SIZE, detail::Rijndael::CBC);
        return;
    }
    // For 20 bytes n is 12: the loop adds 11 bytes and the line after it the length byte, giving
    // 32. For 32 bytes n is 16, a whole extra block.
    const size_t n = BLOCK_SIZE - in.size() % BLOCK_SIZE;
    std::vector<uint8_t> padded;
    padded.reserve(in.size() + n);  // one allocation for the text and its padding
    padded.assign(in.begin(), in.end());
    for (size_t k = 1; k < n; ++k)
        padded.push_back(padMode_ == PAD_MODE_PKCS7 ? static_cast<uint8_t>(n) : static_cast<uint8_t>(std::rand() % 255));
    padded.push_back(static_cast<uint8_t>(n));
    out.resize(padded.size());
    core_.expandEncryptKey(key_);
    core_.encryptBlocks(padded.data(), out.data(), padded.size() / BLOCK_SIZE, detail::Rijndael::CBC);
}

bool AesCipher::decrypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    if (in.empty()) return true;
    if (in.size() % BLOCK_SIZE != 0) return false;
    out.resize(in.size());
    core_.expandDecryptKey(key_);
    core_.decryptBlocks(in.data(), out.data(), in.size() / BLOCK_SIZE, detail::Rijndael::CBC);
    if (padMode_ == PAD_MODE_NOPAD) return true;
    const uint8_t v = out.back();
    if (v > BLOCK_SIZE) return false;
    // Cannot underflow: v is at most 16 and out holds at least one block. With 32 bytes and v =
    // 12, 20 remain.
    out.resize(out.size() - v);
    return true;
}

}  // namespace util

// The block-cipher core under util::AesCipher: Rijndael with block and key lengths
// of 128, 192 or 256 bits, table driven (tables computed once, on first use). With
// a 128-bit block it is AES as FIPS-197 defines it, and runs on the processor's AES
// instructions where it has them. Not thread-safe per object: every expansion
// rewrites the one schedule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace util {
namespace detail {

class Rijndael {
public:
    enum Mode { ECB = 0, CBC = 1 };

    // Fills the process-wide tables once; safe to call from several threads.
    static void initTables();

    Rijndael() = default;
    ~Rijndael() { wipe(); }
    Rijndael(const Rijndael&) = delete;
    Rijndael& operator=(const Rijndael&) = delete;

    // Each of 128, 192, 256; otherwise all lengths stay 0 and nothing is done.
    bool setLengths(int keyBits, int blockBits);
    int blockBytes() const { return nb_ * 4; }

    // key holds keyBits / 8 bytes.
    void expandEncryptKey(const uint8_t* key);
    // The equivalent inverse cipher's schedule (InvMixColumns on the inner round keys).
    void expandDecryptKey(const uint8_t* key);

    // Runs of whole blocks; CBC chains from an all-zero vector. in and out may be
    // the same buffer. Any other mode, or zero blocks, does nothing.
    void encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const;
    void decryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const;
    void encryptBlock(const uint8_t* in, uint8_t* out) const;
    void decryptBlock(const uint8_t* in, uint8_t* out) const;

    // Overwrites the key schedule with zeros (not optimised away).
    void wipe();

    // Whether this machine has AES instructions (checked once per process).
    static bool hardwareSupported();
    // 128-bit blocks use the AES instructions when enabled, the default wherever
    // they exist; disabling forces the portable tables (tests compare the two).
    // Enabling is ignored on a machine without them.
    void setHardwareEnabled(bool enabled) { hardware_ = enabled && hardwareSupported(); }
    bool hardwareEnabled() const { return hardware_; }

private:
    static constexpr int MAX_SCHEDULE_WORDS = (14 + 1) * 8;

    int nb_ = 0;  // block length in 32-bit words
    int nk_ = 0;  // key length in 32-bit words
    int nr_ = 0;  // rounds
    uint32_t schedule_[MAX_SCHEDULE_WORDS] = {};
    bool hardware_ = hardwareSupported();
};

}  // namespace detail
}  // namespace util

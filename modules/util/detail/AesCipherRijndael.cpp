// Rijndael rounds over 32-bit column words (most significant byte = row 0), four
// table lookups per column and round. The tables are derived from GF(2^8)
// arithmetic at first use rather than pasted in.
#include <util/detail/AesCipherRijndael.h>

#include <util/detail/AesCipherRijndaelNi.h>

#include <cstring>

namespace util {
namespace detail {

namespace {

// Expands a key into a schedule of column words and runs whole blocks through it in ECB or CBC.
// Calls must go in order: setLengths, one of the two expansions, then block calls of the same
// direction, because both directions share schedule_ and nothing records which form it holds.
// Block calls hand 128-bit blocks to aesni when hardware_ is set; otherwise runWords picks the
// round code for the column count. nr_ == 0 marks an object without lengths, and expansions and
// block calls then return without writing anything.
struct Tables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint8_t rcon[32];        // rcon[0] = 0, rcon[i] = x^(i-1)
    uint32_t round[4][256];  // S(x) times the MixColumns column 02 01 01 03, four rotations
    uint32_t last[4][256];   // S(x) alone in byte 0..3
    uint32_t inverseRound[4][256];  // InvS(x) times 0E 09 0D 0B, four rotations
    uint32_t inverseLast[4][256];   // InvS(x) alone in byte 0..3
};

// Multiplication by x in GF(2^8): when bit 7 is shifted out, 0x1B folds it back in, so 0x57 gives
// 0xAE but 0x80 gives 0x1B.
uint8_t xtime(uint8_t a) { return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0)); }

// Shift-and-add multiplication with XOR as the addition: gmul(0x80, 3) is 0x80 ^ 0x1B = 0x9B.
uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

uint8_t rotl8(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

// Zero is handled apart because v << 32 is undefined for a 32-bit value; buildTables does pass 0,
// for k = 0.
uint32_t rotr32(uint32_t v, int n) { return n == 0 ? v : (v >> n) | (v << (32 - n)); }

uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
}

Tables buildTables() {
    Tables t;
    // Zero has no inverse and keeps 0 here, which makes its S-box entry 0x63.
    uint8_t inverse[256] = {0};
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            if (gmul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
                inverse[x] = static_cast<uint8_t>(y);
                break;
            }
        }
    }
    for (int x = 0; x < 256; ++x) {
        const uint8_t b = inverse[x];
        // The affine step over the inverse: for x = 1 the rotations XOR to 0x1F, and 0x1F ^ 0x63 =
        // 0x7C.
        const uint8_t s = static_cast<uint8_t>(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
        t.sbox[x] = s;
        // S is a permutation, so this loop fills every inverse entry; the table loop below reads
        // them and has to come after it.
        t.inverseSbox[s] = static_cast<uint8_t>(x);
    }
    t.rcon[0] = 0;
    t.rcon[1] = 1;
    // Runs 1, 2, 4 .. 0x80, then wraps to 0x1B. The longest use is a 128-bit key with 256-bit
    // blocks: 120 schedule words, so the index reaches 119 / 4 = 29.
    for (int i = 2; i < 32; ++i) t.rcon[i] = xtime(t.rcon[i - 1]);
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x], is = t.inverseSbox[x];
        const uint32_t mixed = word(gmul(s, 2), s, s, gmul(s, 3));
        const uint32_t inverseMixed = word(gmul(is, 14), gmul(is, 9), gmul(is, 13), gmul(is, 11));
        for (int k = 0; k < 4; ++k) {
            // Table k serves the byte from row k, so its column is turned down by k rows: for x =
            // 0, round[0] holds C66363A5 and round[1] holds A5C66363.
            t.round[k][x] = rotr32(mixed, 8 * k);
            t.inverseRound[k][x] = rotr32(inverseMixed, 8 * k);
            t.last[k][x] = uint32_t(s) << (24 - 8 * k);
            t.inverseLast[k][x] = uint32_t(is) << (24 - 8 * k);
        }
    }
    return t;
}

const Tables& tables() {
    static const Tables t = buildTables();  // once, thread-safe
    return t;
}

uint32_t load32(const uint8_t* p) { return word(p[0], p[1], p[2], p[3]); }

void store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t subWord(const Tables& t, uint32_t w) {
    return word(t.sbox[w >> 24], t.sbox[(w >> 16) & 255], t.sbox[(w >> 8) & 255], t.sbox[w & 255]);
}

// ShiftRows offsets of rows 1, 2, 3: 1 2 3 for 4 and 6 columns, 1 3 4 for 8.
template <int NB>
struct Shift {
    static constexpr int r1 = 1;
    static constexpr int r2 = NB == 8 ? 3 : 2;
    static constexpr int r3 = NB == 8 ? 4 : 3;
};

// Encrypts the NB columns of s in place. rk must hold (rounds + 1) * NB words in the order
// expandEncryptKey writes them.
template <int NB>
void encryptWords(const Tables& t, const uint32_t* rk, int rounds, uint32_t* s) {
    uint32_t n[NB];
    for (int c = 0; c < NB; ++c) s[c] ^= rk[c];
    for (int r = 1; r < rounds; ++r) {
        rk += NB;
#pragma GCC unroll 8
        for (int c = 0; c < NB; ++c) {
            // New columns collect in n because each one reads four old columns: with NB = 4,
            // column 3 takes its rows from columns 3, 0, 1 and 2.
            n[c] = t.round[0][s[c] >> 24] ^ t.round[1][(s[(c + Shift<NB>::r1) % NB] >> 16) & 255] ^
                   t.round[2][(s[(c + Shift<NB>::r2) % NB] >> 8) & 255] ^ t.round[3][s[(c + Shift<NB>::r3) % NB] & 255] ^
                   rk[c];
        }
        std::memcpy(s, n, sizeof n);
    }
    // The final round has no MixColumns, hence the tables holding the bare S-box byte.
    rk += NB;
    for (int c = 0; c < NB; ++c) {
        n[c] = t.last[0][s[c] >> 24] ^ t.last[1][(s[(c + Shift<NB>::r1) % NB] >> 16) & 255] ^
               t.last[2][(s[(c + Shift<NB>::r2) % NB] >> 8) & 255] ^ t.last[3][s[(c + Shift<NB>::r3) % NB] & 255] ^ rk[c];
    }
    std::memcpy(s, n, sizeof n);
}

// Same walk as encryptWords, forward through dk, which works only because expandDecryptKey has
// already reversed the round keys.
template <int NB>
void decryptWords(const Tables& t, const uint32_t* dk, int rounds, uint32_t* s) {
    uint32_t n[NB];
    for (int c = 0; c < NB; ++c) s[c] ^= dk[c];
    for (int r = 1; r < rounds; ++r) {
        dk += NB;
#pragma GCC unroll 8
        for (int c = 0; c < NB; ++c) {
            // Rows shift the other way here; adding NB first keeps the index from going negative:
            // c = 0 with shift 1 and NB = 4 reads column 3.
            n[c] = t.inverseRound[0][s[c] >> 24] ^ t.inverseRound[1][(s[(c + NB - Shift<NB>::r1) % NB] >> 16) & 255] ^
                   t.inverseRound[2][(s[(c + NB - Shift<NB>::r2) % NB] >> 8) & 255] ^
                   t.inverseRound[3][s[(c + NB - Shift<NB>::r3) % NB] & 255] ^ dk[c];
        }
        std::memcpy(s, n, sizeof n);
    }
    dk += NB;
    for (int c = 0; c < NB; ++c) {
        n[c] = t.inverseLast[0][s[c] >> 24] ^ t.inverseLast[1][(s[(c + NB - Shift<NB>::r1) % NB] >> 16) & 255] ^
               t.inverseLast[2][(s[(c + NB - Shift<NB>::r2) % NB] >> 8) & 255] ^
               t.inverseLast[3][s[(c + NB - Shift<NB>::r3) % NB] & 255] ^ dk[c];
    }
    std::memcpy(s, n, sizeof n);
}

// Turns the run-time column count into a template argument, so the shifts and % NB are constants
// in the round loops. Any other nb leaves s as it was.
void runWords(bool encrypt, int nb, const uint32_t* schedule, int rounds, uint32_t* s) {
    const Tables& t = tables();
    switch (nb) {
        case 4: encrypt ? encryptWords<4>(t, schedule, rounds, s) : decryptWords<4>(t, schedule, rounds, s); break;
        case 6: encrypt ? encryptWords<6>(t, schedule, rounds, s) : decryptWords<6>(t, schedule, rounds, s); break;
        case 8: encrypt ? encryptWords<8>(t, schedule, rounds, s) : decryptWords<8>(t, schedule, rounds, s); break;
        default: break;
    }
}

}  // namespace

// Lets a caller pay for the table search up front instead of in the first expansion or block.
void Rijndael::initTables() { tables(); }

bool Rijndael::hardwareSupported() { return aesni::supported(); }

bool Rijndael::setLengths(int keyBits, int blockBits) {
    const auto index = [](int bits) { return bits == 128 ? 0 : bits == 192 ? 1 : bits == 256 ? 2 : -1; };
    // Rows are block lengths, columns key lengths; the longer of the two decides: a 128-bit block
    // with a 192-bit key takes 12 rounds.
    static const int roundsTable[3][3] = {{10, 12, 14}, {12, 12, 14}, {14, 14, 14}};
    const int k = index(keyBits), b = index(blockBits);
    if (k < 0 || b < 0) {
        // Clearing nr_ also disables an object that had valid lengths before.
        nb_ = nk_ = nr_ = 0;
        return false;
    }
    // The schedule is not touched here, so new lengths need a new expansion before any block call.
    nb_ = blockBits / 32;
    nk_ = keyBits / 32;
    nr_ = roundsTable[b][k];
    return true;
}

void Rijndael::expandEncryptKey(const uint8_t* key) {
    if (nr_ == 0) return;
    const Tables& t = tables();
    // One round key more than there are rounds, for the XOR before the first: 11 * 4 = 44 words
    // for a 128-bit key and block.
    const int total = (nr_ + 1) * nb_;
    for (int i = 0; i < nk_; ++i) schedule_[i] = load32(key + 4 * i);
    for (int i = nk_; i < total; ++i) {
        uint32_t temp = schedule_[i - 1];
        // At each multiple of nk_ the previous word is rotated by a byte (01020304 becomes
        // 02030401), substituted and given a round constant. Keys of 8 words get an extra
        // substitution halfway between.
        if (i % nk_ == 0) temp = subWord(t, (temp << 8) | (temp >> 24)) ^ (uint32_t(t.rcon[i / nk_]) << 24);
        else if (nk_ > 6 && i % nk_ == 4) temp = subWord(t, temp);
        schedule_[i] = schedule_[i - nk_] ^ temp;
    }
}

void Rijndael::expandDecryptKey(const uint8_t* key) {
    if (nr_ == 0) return;
    expandEncryptKey(key);
    const Tables& t = tables();
    // Reverse the order of the round keys.
    for (int lo = 0, hi = nr_; lo < hi; ++lo, --hi) {
        // Whole round keys trade places while the words inside each keep their order; with 10
        // rounds, key 5 stays in the middle.
        for (int c = 0; c < nb_; ++c) {
            uint32_t& a = schedule_[lo * nb_ + c];
            uint32_t& b = schedule_[hi * nb_ + c];
            const uint32_t tmp = a;
            a = b;
            b = tmp;
        }
    }
    // InvMixColumns on round keys 1 .. Nr-1 (S then InvS cancel inside the tables).
    for (int i = nb_; i < nr_ * nb_; ++i) {
        // The inner decryption rounds XOR the key after InvMixColumns, so their keys must go
        // through it too; the first and last keys are used outside those rounds and stay plain.
        const uint32_t w = schedule_[i];
        schedule_[i] = t.inverseRound[0][t.sbox[w >> 24]] ^ t.inverseRound[1][t.sbox[(w >> 16) & 255]] ^
                       t.inverseRound[2][t.sbox[(w >> 8) & 255]] ^ t.inverseRound[3][t.sbox[w & 255]];
    }
}

void Rijndael::encryptBlock(const uint8_t* in, uint8_t* out) const { encryptBlocks(in, out, 1, ECB); }

void Rijndael::decryptBlock(const uint8_t* in, uint8_t* out) const { decryptBlocks(in, out, 1, ECB); }

void Rijndael::encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const {
    if (nr_ == 0 || (mode != ECB && mode != CBC)) return;
    if (hardware_ && nb_ == 4) {
        aesni::encryptBlocks(schedule_, nr_, in, out, blocks, mode == CBC);
        return;
    }
    const size_t bytes = static_cast<size_t>(nb_) * 4;
    // The chain starts at zero on every call, so a CBC message has to be passed whole: a second
    // call would not continue the first.
    uint32_t chain[8] = {0};
    uint32_t s[8];
    for (size_t b = 0; b < blocks; ++b, in += bytes, out += bytes) {
        // The whole block is read into s before any output is stored, which is what allows in and
        // out to be the same buffer.
        for (int c = 0; c < nb_; ++c) s[c] = load32(in + 4 * c) ^ (mode == CBC ? chain[c] : 0);
        runWords(true, nb_, schedule_, nr_, s);
        for (int c = 0; c < nb_; ++c) {
            store32(out + 4 * c, s[c]);
            chain[c] = s[c];
        }
    }
}

void Rijndael::decryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const {
    if (nr_ == 0 || (mode != ECB && mode != CBC)) return;
    if (hardware_ && nb_ == 4) {
        aesni::decryptBlocks(schedule_, nr_, in, out, blocks, mode == CBC);
        return;
    }
    const size_t bytes = static_cast<size_t>(nb_) * 4;
    uint32_t chain[8] = {0};
    uint32_t cipher[8];
    uint32_t s[8];
    for (size_t b = 0; b < blocks; ++b, in += bytes, out += bytes) {
        // The ciphertext block is kept before out (possibly the same bytes) is written.
        for (int c = 0; c < nb_; ++c) s[c] = cipher[c] = load32(in + 4 * c);
        runWords(false, nb_, schedule_, nr_, s);
        for (int c = 0; c < nb_; ++c) {
            // CBC undoes the XOR after the cipher, using the previous ciphertext block, or zeros
            // for the first.
            store32(out + 4 * c, s[c] ^ (mode == CBC ? chain[c] : 0));
            chain[c] = cipher[c];
        }
    }
}

void Rijndael::wipe() {
    // Writes through a volatile pointer must be carried out, even from the destructor, where
    // nothing reads the array again. The lengths stay set, so a new key can be expanded without
    // setLengths.
    volatile uint32_t* p = schedule_;
    for (int i = 0; i < MAX_SCHEDULE_WORDS; ++i) p[i] = 0;
}

}  // namespace detail
}  // namespace util

// AES-256-CBC decryption (zero vector, no padding) of a 4 MiB buffer through
// util::AesCipher beside OpenSSL's EVP interface on the same bytes; the portable
// table rounds (the path of machines without AES instructions) beside EVP too.
// The outputs are compared once at start-up.
#include <BenchReport.h>

#include <util/AesCipher.h>
#include <util/detail/AesCipherRijndael.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// All decryption here reads one shared fixture, a key and 4,194,304 bytes of ciphertext drawn from
// a fixed seed, so the paths work on identical input in each run. A check during static
// initialisation decrypts it once per path and aborts the process on a mismatch, which is why the
// timed loops only keep their output alive and do not inspect it. The loops reuse one output
// vector each, so after the first pass they mostly measure decryption and not allocation.
constexpr size_t BUFFER_BYTES = 4u << 20;

struct Fixture {
    std::vector<uint8_t> key = std::vector<uint8_t>(32);
    std::vector<uint8_t> cipher = std::vector<uint8_t>(BUFFER_BYTES);
    // Random bytes can stand as ciphertext because CBC without padding accepts any whole number of
    // 16-byte blocks.
    Fixture() {
        std::mt19937 random(5);
        for (uint8_t& b : key) b = static_cast<uint8_t>(random());
        for (uint8_t& b : cipher) b = static_cast<uint8_t>(random());
    }
};

// Built on first call, so the start-up check can use it whatever the order of the other static
// objects.
const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void decryptEvp(EVP_CIPHER_CTX* ctx, const Fixture& f, std::vector<uint8_t>& out) {
    const uint8_t iv[16] = {0};
    int n = 0, tail = 0;
    // EVP_DecryptUpdate may write up to one block more than its input, hence 16 spare bytes.
    out.resize(f.cipher.size() + 16);
    // Padding is turned off after the init call that sets up the context and before any data goes
    // in. With it on, the final call would test the last random block for valid padding and almost
    // surely fail.
    if (EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, f.key.data(), iv) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
        EVP_DecryptUpdate(ctx, out.data(), &n, f.cipher.data(), static_cast<int>(f.cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx, out.data() + n, &tail) != 1) {
        std::fprintf(stderr, "EVP decryption failed\n");
        std::abort();
    }
    // Whole blocks without padding leave tail at 0, so this trims 4,194,320 bytes back to
    // 4,194,304. The capacity stays, and the next call grows again without a new allocation.
    out.resize(static_cast<size_t>(n + tail));
}

void decryptTables(const Fixture& f, std::vector<uint8_t>& out) {
    util::detail::Rijndael core;
    core.setLengths(256, 128);
    // Switched off before the key is expanded, so the key setup and the rounds run under the same
    // setting.
    core.setHardwareEnabled(false);
    core.expandDecryptKey(f.key.data());
    out.resize(f.cipher.size());
    // The length is a block count, 4,194,304 / 16 = 262,144. No vector is passed: a new core for
    // each call keeps one buffer's chain from running into the next.
    core.decryptBlocks(f.cipher.data(), out.data(), f.cipher.size() / 16, util::detail::Rijndael::CBC);
}

void ours(benchmark::State& state) {
    const Fixture& f = fixture();
    util::AesCipher aes(f.key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_NOPAD);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        aes.decrypt(f.cipher, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.cipher.size()));
    state.SetLabel(util::detail::Rijndael::hardwareSupported() ? "AES instructions" : "tables (no AES instructions)");
}

void tables(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        decryptTables(f, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.cipher.size()));
}

void peer(benchmark::State& state) {
    const Fixture& f = fixture();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        decryptEvp(ctx, f, out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.cipher.size()));
}

// Both of our paths must give EVP's plaintext before anything is timed.
const bool checked = [] {
    const Fixture& f = fixture();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> expected, mine, portable;
    decryptEvp(ctx, f, expected);
    EVP_CIPHER_CTX_free(ctx);
    util::AesCipher(f.key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_NOPAD).decrypt(f.cipher, mine);
    decryptTables(f, portable);
    if (mine != expected || portable != expected) {
        std::fprintf(stderr, "AES output differs from EVP\n");
        std::abort();
    }
    return true;
}();

}  // namespace

BENCHMARK(ours)->Name("Aes256CbcDecrypt4MiB/ours");
BENCHMARK(peer)->Name("Aes256CbcDecrypt4MiB/peer");
BENCHMARK(tables)->Name("Aes256CbcDecrypt4MiB/tables-only/ours");
// The same peer is registered under a second name so that each of our two results has a partner to
// be compared with.
BENCHMARK(peer)->Name("Aes256CbcDecrypt4MiB/tables-only/peer");

PLUMORA_BENCH_MAIN()

/*
 * Puts padding and size checks around the AES cipher and opens the game's encrypted files with it.
 * Reading goes through DecryptInputStream, which calls aes256CbcDecrypt, and for bundle files on
 * into an archive reader. Writing goes through EncryptOutputStream, which calls aes256CbcEncrypt
 * on commit. Both cipher functions work on whole buffers and leave output untouched when they
 * return false.
 */
#include <GameLua/EncryptedFiles.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptOutputStream.h>
#include <io/AppDataInputStream.h>
#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Ptr.h>
#include <util/AesCipher.h>

namespace {

constexpr size_t KEY_SIZE = 32;
constexpr size_t BLOCK = util::AesCipher::BLOCK_SIZE;
// The cipher calls take 32-bit sizes.
constexpr size_t MAX_INPUT = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - BLOCK;

std::vector<uint8_t> fullKey(const std::vector<uint8_t>& key) {
    std::vector<uint8_t> k(KEY_SIZE, 0);
    // A 5-byte key is followed by 27 zero bytes; of a 40-byte key the last 8 are ignored.
    std::copy_n(key.begin(), std::min(key.size(), KEY_SIZE), k.begin());
    return k;
}

}  // namespace

bool aes256CbcEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
                      std::vector<uint8_t>& output) {
    // The limit leaves one block of room, so the padded size still fits in 32 bits.
    if (input.size() > MAX_INPUT) return false;
    std::vector<uint8_t> padded(input);
    // Ranges from 1 to BLOCK and is never 0: with 16-byte blocks, 20 bytes get 12 more and 32
    // bytes get 16 more. The last byte therefore always holds the pad length.
    const size_t pad = BLOCK - input.size() % BLOCK;
    padded.insert(padded.end(), pad, static_cast<uint8_t>(pad));
    util::AesCipher cipher(fullKey(key), util::AesCipher::KEY_LENGTH_256, util::AesCipher::PAD_MODE_NOPAD);
    std::vector<uint8_t> out;
    cipher.encrypt(padded, out);
    output.swap(out);
    return true;
}

bool aes256CbcDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
                      std::vector<uint8_t>& output) {
    if (input.empty() || input.size() % BLOCK != 0 || input.size() > MAX_INPUT) return false;
    util::AesCipher cipher(fullKey(key), util::AesCipher::KEY_LENGTH_256, util::AesCipher::PAD_MODE_NOPAD);
    std::vector<uint8_t> plain;
    // The size check also guarantees that plain is not empty, which back() below needs.
    if (!cipher.decrypt(input, plain) || plain.size() != input.size()) return false;
    const uint8_t pad = plain.back();
    if (pad == 0 || pad > BLOCK) return false;
    // pad is at most one block and plain holds at least one, so the start index cannot wrap below
    // 0.
    for (size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (plain[i] != pad) return false;
    }
    plain.resize(plain.size() - pad);
    output.swap(plain);
    return true;
}

DecryptInputStream* openEncryptedAppDataFile(const std::string& fileName, const std::vector<uint8_t>& key) {
    lang::Ptr<io::InputStream> file(new io::AppDataInputStream(fileName));
    return new DecryptInputStream(file.ptr(), key);
}

EncryptOutputStream* createEncryptedAppDataFile(const std::string& fileName, const std::vector<uint8_t>& key) {
    lang::Ptr<io::AppDataOutputStream> target(new io::AppDataOutputStream(fileName, true));
    return new EncryptOutputStream(target, key);
}

io::InputStream* openEncryptedBundleFile(const std::string& path, const std::vector<uint8_t>& key) {
    lang::Ptr<io::InputStream> file(new io::BundleInputStream(path));
    lang::Ptr<DecryptInputStream> plain(new DecryptInputStream(file.ptr(), key));
    // The encrypted stream is no longer needed, since plain holds its own decrypted copy.
    file = nullptr;
    lang::Ptr<io::ZipFileInputStream> archive(new io::ZipFileInputStream(plain.ptr()));
    return archive->openEntry(0);
}

/*
 * Gathers a source stream's bytes in memory and decrypts them before the base class is built from
 * the result, so a DecryptInputStream exists only when decryption has succeeded.
 */
#include <GameLua/DecryptInputStream.h>

#include <GameLua/EncryptedFiles.h>
#include <io/IOException.h>

namespace {

// Reads what source reports as available and returns it decrypted.
std::vector<uint8_t> decryptAll(io::InputStream* source, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> cipherText(source->available());
    size_t got = 0;
    // A read may return less than asked for, so the loop goes on from got. A read of 0 ends it
    // early, and the buffer is then cut to what arrived.
    while (got < cipherText.size()) {
        const size_t n = source->read(cipherText.data() + got, cipherText.size() - got);
        if (n == 0) break;
        got += n;
    }
    cipherText.resize(got);
    std::vector<uint8_t> plain;
    if (!aes256CbcDecrypt(key, cipherText, plain)) throw io::IOException(lang::Format("Stream decryption failed"));
    return plain;
}

}  // namespace

DecryptInputStream::DecryptInputStream(io::InputStream* source, const std::vector<uint8_t>& key)
    : io::ByteArrayInputStream(decryptAll(source, key)) {}

DecryptInputStream::~DecryptInputStream() = default;

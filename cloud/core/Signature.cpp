/*
 * Signs data by stretching a secret and a salt into a key with repeated SHA-1 and using that key
 * for HMAC-SHA1. create returns the salt with the signature, because sign gives the same result
 * again only with the same salt. The salt is passed around as hexadecimal text but hashed as raw
 * bytes, so sign decodes it before calling signRaw. HMAC-SHA256 is a separate path over a local
 * hash helper.
 */
#include <core/Signature.h>

#include <core/HmacSha1.h>
#include <core/SignatureScheme.h>

#include <pf/UUID.h>
#include <util/Base16.h>
#include <util/SHA1.h>

#include <Sha256.h>

namespace qvs {

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Hashes a followed by b as one message, which spares hmacSha256 from joining pad and text.
std::string sha256(const std::string& a, const std::string& b) {
    CSha256 ctx;
    Sha256_Init(&ctx);
    Sha256_Update(&ctx, bytesOf(a), a.size());
    Sha256_Update(&ctx, bytesOf(b), b.size());
    uint8_t digest[32];
    Sha256_Final(&ctx, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace

Signature::Result Signature::create(const std::string& secret, const std::string& data) {
    Result r;
    r.salt = createSalt();
    r.signature = sign(secret, data, r.salt);
    return r;
}

std::string Signature::createSalt() { return util::sha1Hex(pf::UUID().generate()); }

std::string Signature::sign(const std::string& secret, const std::string& data, const std::string& salt) {
    return util::Base16::encode(signRaw(secret, util::Base16::decode(salt), data, signature::ITERATIONS));
}

std::string Signature::signRaw(const std::string& secret, const std::string& rawSalt, const std::string& data,
                               int iterations) {
    return hmacSha1(iterateSha1(secret + rawSalt, iterations), data);
}

std::string Signature::iterateSha1(const std::string& bytes, int count) {
    if (count < 1) return bytes;
    uint8_t digest[util::SHA1_DIGEST_SIZE];
    util::sha1Digest(bytes.data(), bytes.size(), digest);
    // The first round is done above, so count - 1 remain. Each reads and writes the same buffer,
    // so sha1Digest must take in its input before it stores the digest.
    for (int i = 1; i < count; ++i) util::sha1Digest(digest, sizeof digest, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string Signature::hmacSha1(const std::string& key, const std::string& message) {
    uint8_t out[Sha1::DIGEST_SIZE];
    HmacSha1().compute(bytesOf(message), message.size(), bytesOf(key), key.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string Signature::hmacSha256(const std::string& key, const std::string& message) {
    // HMAC needs a key of one 64-byte block: an 80-byte key becomes its 32-byte digest and is then
    // zero-filled, while a 64-byte key stays as it is.
    std::string k = key.size() > 64 ? sha256(key, "") : key;
    k.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5C);
    }
    return sha256(outer, sha256(inner, message));
}

}  // namespace qvs

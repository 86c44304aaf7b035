// The client signature (a fresh salt, key stretching by repeated SHA-1, HMAC-SHA1
// over the data, upper-case hexadecimal) and HMAC-SHA256. Stateless; any thread.
// The secret arrives only as an argument and is never logged.
#pragma once

#include <string>

namespace qvs {

class Signature {
public:
    struct Result {
        std::string signature;  // 40 upper-case hexadecimal digits
        std::string salt;       // 40 upper-case hexadecimal digits
    };

    static Result create(const std::string& secret, const std::string& data);
    // 32 raw digest bytes.
    static std::string hmacSha256(const std::string& key, const std::string& message);

    // The SHA-1 text of a new random UUID.
    static std::string createSalt();
    static std::string sign(const std::string& secret, const std::string& data, const std::string& salt);
    // HMAC-SHA1 of data under the stretched secret + rawSalt; 20 raw bytes.
    static std::string signRaw(const std::string& secret, const std::string& rawSalt, const std::string& data,
                               int iterations);
    // SHA-1 applied count times; count below 1 gives bytes unchanged.
    static std::string iterateSha1(const std::string& bytes, int count);
    static std::string hmacSha1(const std::string& key, const std::string& message);
};

}  // namespace qvs

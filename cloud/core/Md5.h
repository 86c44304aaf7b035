// MD5 (RFC 1321) of a byte stream; the digest as 32 lower-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qvs {

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void init();
    void update(const void* data, size_t size);
    void finalize();
    // "" until finalize has run.
    std::string hexdigest() const;

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
    uint8_t digest_[16];
    bool finalized_ = false;
};

}  // namespace qvs

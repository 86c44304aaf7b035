// MD5 through OpenSSL's digest interface.
#include <core/Md5.h>

#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

namespace qvs {

struct Md5::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : ctx_(new Context) {
    if (!ctx_->ctx) throw std::bad_alloc();
    init();
}

Md5::~Md5() = default;

void Md5::init() {
    EVP_DigestInit_ex(ctx_->ctx, EVP_md5(), nullptr);
    finalized_ = false;
}

void Md5::update(const void* data, size_t size) {
    if (!finalized_) EVP_DigestUpdate(ctx_->ctx, data, size);
}

void Md5::finalize() {
    if (finalized_) return;
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_->ctx, digest_, &n);
    finalized_ = true;
}

std::string Md5::hexdigest() const {
    if (!finalized_) return "";
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest_[i]);
    return std::string(text, 32);
}

}  // namespace qvs

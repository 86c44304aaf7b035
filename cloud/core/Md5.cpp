// MD5 through OpenSSL's digest interface, opened at the first digest.
#include <core/Md5.h>

#include <core/Libcrypto.h>

#include <cstdio>
#include <stdexcept>

namespace qvs {

// Owns the OpenSSL context. It may hold null when the allocation failed: the constructor then
// throws, and freeContext ignores null.
struct Md5::Context {
    EVP_MD_CTX* ctx = libcrypto::newContext();
    ~Context() { libcrypto::freeContext(ctx); }
};

Md5::Md5() : ctx_(new Context) {
    if (!ctx_->ctx) throw std::bad_alloc();  // libcrypto is open (newContext throws otherwise)
    init();
}

Md5::~Md5() = default;

// Starts a new digest in the same context, so one object can serve several streams in turn.
void Md5::init() {
    libcrypto::digestInit(ctx_->ctx, libcrypto::md5());
    finalized_ = false;
}

void Md5::update(const void* data, size_t size) {
    if (!finalized_) libcrypto::digestUpdate(ctx_->ctx, data, size);
}

void Md5::finalize() {
    if (finalized_) return;
    unsigned int n = 0;
    libcrypto::digestFinal(ctx_->ctx, digest_, &n);
    finalized_ = true;
}

std::string Md5::hexdigest() const {
    if (!finalized_) return "";
    char text[33];
    // Each call writes two digits and a null that the next call overwrites; the last null lands on
    // text[32], hence 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest_[i]);
    return std::string(text, 32);
}

}  // namespace qvs

// OpenSSL's MD5 digest as the cloud client uses it: libcrypto
// is opened at the first call, so a program that never checks a download or
// journals a purchase never maps it. Thread-safe; the library stays loaded.
#pragma once

#include <openssl/evp.h>

#include <cstddef>

namespace qvs {
namespace libcrypto {

// Every call but freeContext throws lang::Exception, naming the library and the
// loader's reason, when libcrypto cannot be opened: a digest never silently
// comes out empty.
const EVP_MD* md5();

// The EVP calls of the same names.
EVP_MD_CTX* newContext();
void freeContext(EVP_MD_CTX* ctx);
int digestInit(EVP_MD_CTX* ctx, const EVP_MD* type);
int digestUpdate(EVP_MD_CTX* ctx, const void* data, size_t size);
int digestFinal(EVP_MD_CTX* ctx, unsigned char* digest, unsigned int* size);

}  // namespace libcrypto
}  // namespace qvs

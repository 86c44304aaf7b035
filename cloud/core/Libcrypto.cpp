// Opens libcrypto with the dynamic loader at the first digest and forwards to it.
#include <core/Libcrypto.h>

#include <dlfcn.h>

#include <string>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/SharedLibrary.h>

#ifndef PLUMORA_LIBCRYPTO_SONAME
#define PLUMORA_LIBCRYPTO_SONAME "libcrypto.so.3"
#endif

namespace qvs {
namespace libcrypto {

namespace {

struct Api {
    bool open = false;
    std::string reason;  // why the library is not open
    const EVP_MD* (*md5)();
    EVP_MD_CTX* (*newContext)();
    void (*freeContext)(EVP_MD_CTX*);
    int (*digestInit)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*digestUpdate)(EVP_MD_CTX*, const void*, size_t);
    int (*digestFinal)(EVP_MD_CTX*, unsigned char*, unsigned int*);
};

using lang::bindSymbol;

Api loadApi() {
    Api api{};
    void* library = dlopen(PLUMORA_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        api.reason = why ? why : "not found";
        return api;
    }
    api.open = bindSymbol(library, "EVP_md5", api.md5) &&
               bindSymbol(library, "EVP_MD_CTX_new", api.newContext) && bindSymbol(library, "EVP_MD_CTX_free", api.freeContext) &&
               bindSymbol(library, "EVP_DigestInit_ex", api.digestInit) &&
               bindSymbol(library, "EVP_DigestUpdate", api.digestUpdate) &&
               bindSymbol(library, "EVP_DigestFinal_ex", api.digestFinal);
    if (!api.open) api.reason = "a digest function is missing";
    return api;
}

// Opened once, by whichever thread calls first; never unloaded.
const Api& loaded() {
    static const Api api = loadApi();
    return api;
}

// The opened library; a digest without it would be a wrong answer, so it throws.
const Api& api() {
    const Api& a = loaded();
    if (!a.open) {
        throw lang::Exception(lang::Format("{0} could not be loaded ({1}): no digest can be computed",
                                           PLUMORA_LIBCRYPTO_SONAME, a.reason));
    }
    return a;
}

}  // namespace

const EVP_MD* md5() { return api().md5(); }

EVP_MD_CTX* newContext() { return api().newContext(); }

void freeContext(EVP_MD_CTX* ctx) {
    if (ctx && loaded().open) loaded().freeContext(ctx);
}

int digestInit(EVP_MD_CTX* ctx, const EVP_MD* type) { return ctx && type ? api().digestInit(ctx, type, nullptr) : 0; }

int digestUpdate(EVP_MD_CTX* ctx, const void* data, size_t size) {
    return ctx ? api().digestUpdate(ctx, data, size) : 0;
}

int digestFinal(EVP_MD_CTX* ctx, unsigned char* digest, unsigned int* size) {
    if (size) *size = 0;
    return ctx ? api().digestFinal(ctx, digest, size) : 0;
}

}  // namespace libcrypto
}  // namespace qvs

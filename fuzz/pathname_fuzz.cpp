// io::PathName over arbitrary texts: a base and a relative part split at the first
// NUL; the parts must parse or throw io::IOException, and re-parsing the normalised
// path must give the same text.
#include <io/IOException.h>
#include <io/PathName.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = size ? std::memchr(data, 0, size) : nullptr;
    const size_t split = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    std::string base(size ? text : "", split);
    std::string rel = nul ? std::string(text + split + 1, size - split - 1) : std::string();
    if (rel.find('\0') != std::string::npos) rel.resize(rel.find('\0'));
    try {
        io::PathName p(base, rel);
        io::PathName again(p.path);
        if (std::strcmp(p.path, again.path) != 0) std::abort();  // normalisation is idempotent
        (void)p.getParent();
        (void)p.getFileName();
    } catch (const io::IOException&) {
    }
    return 0;
}

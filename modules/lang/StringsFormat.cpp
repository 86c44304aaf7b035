// printf-style formatting of lang/Strings.h into caller buffers and std::string.
#include <lang/Strings.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace lang {

int formatToBuffer(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int vformat(std::string& out, const char* format, va_list args) {
    // A va_list can be walked only once: each pass works on its own copy.
    va_list pass;
    va_copy(pass, args);
    int n = std::vsnprintf(out.empty() ? nullptr : &out[0], out.size(), format, pass);
    va_end(pass);
    if (n < 0) {
        out.clear();
        return n;
    }
    const size_t needed = static_cast<size_t>(n);
    if (needed >= out.size()) {
        // The first pass truncated (or only measured): grow to hold the NUL too.
        try {
            out.resize(needed + 1);
        } catch (const std::exception&) {
            out.clear();
            return -1;
        }
        va_copy(pass, args);
        n = std::vsnprintf(&out[0], out.size(), format, pass);
        va_end(pass);
        if (n < 0) {
            out.clear();
            return n;
        }
    }
    out.resize(static_cast<size_t>(n));
    return n;
}

std::string format(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    vformat(out, format, args);
    va_end(args);
    return out;
}

}  // namespace lang

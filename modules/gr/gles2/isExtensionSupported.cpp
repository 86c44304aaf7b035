// Extension lookup: every occurrence of the name is tried until one stands alone.
#include <gr/gles2/isExtensionSupported.h>

#include <cstring>

#include <gr/gles2/GL_Functions.h>

namespace gr {
namespace gles2 {

bool isExtensionSupported(const char* name) {
    if (!name || !*name || std::strchr(name, ' ')) return false;
    const char* list = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    if (!list) return false;
    const size_t len = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; ++p) {
        const bool startOk = p == list || p[-1] == ' ';
        const char end = p[len];
        if (startOk && (end == ' ' || end == '\0')) return true;
    }
    return false;
}

}  // namespace gles2
}  // namespace gr

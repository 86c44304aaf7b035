// Fuzz target: the split of a bundle page's path into directory, name and
// extension: accepted paths rebuild their leading part, never climb out of the
// bundle and never start at the root.
#include <pf/WebViewScripts.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    const auto parts = pf::splitLocalPagePath(path);
    if (!parts) return 0;
    if (parts->directory.empty() || parts->name.empty() || parts->extension.empty()) std::abort();
    if (parts->directory[0] == '/' || parts->extension.find('/') != std::string::npos) std::abort();
    if (("/" + parts->directory + "/").find("/../") != std::string::npos) std::abort();
    const std::string rebuilt = parts->directory + "/" + parts->name + "." + parts->extension;
    if (path.compare(0, rebuilt.size(), rebuilt) != 0) std::abort();
    return 0;
}

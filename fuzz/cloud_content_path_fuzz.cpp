// Fuzz target for the content cache's file names over URLs: the extension has
// at most 4 characters and follows the last "."; the file path is the folder,
// "/", 40 upper-case hex digits and at most a "." with a separator-free
// extension, so a URL never names a file outside the cache's folder.
#include <core/ContentCache.h>
#include <core/detail/ContentCacheState.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::string ext = qvs::ContentCache::getFileExtension(url);
    if (ext.size() > 4) std::abort();
    if (!ext.empty() && url.compare(url.size() - ext.size(), ext.size(), ext) != 0) std::abort();
    if (!ext.empty() && url[url.size() - ext.size() - 1] != '.') std::abort();
    const std::string given = size > 0 && data[0] == '!' ? url.substr(1, 4) : "";
    const std::string path = qvs::contentcache::makeFilePath("ads", url, given);
    if (path.compare(0, 4, "ads/") != 0 || path.size() < 44) std::abort();
    for (size_t i = 4; i < 44; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(path[i])) || std::islower(static_cast<unsigned char>(path[i])))
            std::abort();
    if (path.size() > 44) {
        if (path[44] != '.' || path.size() > 49) std::abort();
        if (path.find('/', 44) != std::string::npos) std::abort();
    }
    return 0;
}

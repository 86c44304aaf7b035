#include <io/AppFolders.h>

#include <io/PathName.h>

namespace io {

namespace {

// Function-local statics so that folders may be set from other static
// initialisers; never destroyed, since workers still running at exit (a content
// cache touching its files) read them after the static destructors ran.
std::string& bundleRoot() {
    static std::string* s = new std::string(".");
    return *s;
}
std::string& appDataRoot() {
    static std::string* s = new std::string(".");
    return *s;
}
std::string& cacheRoot() {
    static std::string* s = new std::string();
    return *s;
}

const char* const CACHE_FOLDER_NAME = "Tesslo-Cache/";

}  // namespace

void setBundlePath(const std::string& path) { bundleRoot() = path; }
void setAppDataPath(const std::string& path) { appDataRoot() = path; }
void setCachePath(const std::string& path) { cacheRoot() = path; }

const std::string& getBundlePath() { return bundleRoot(); }
const std::string& getAppDataPath() { return appDataRoot(); }

const std::string& getCachePath() {
    std::string& cache = cacheRoot();
    if (cache.empty()) cache = PathName(appDataRoot(), std::string(CACHE_FOLDER_NAME)).path;
    return cache;
}

}  // namespace io

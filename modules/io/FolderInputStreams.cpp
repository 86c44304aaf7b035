// The application-data and bundle input streams: the base class keeps a file
// stream on the folder's absolute path and forwards every operation to it.
#include <io/AppDataInputStream.h>
#include <io/BundleInputStream.h>

#include <io/AppFolders.h>
#include <io/detail/RootedPath.h>

namespace io {

AppDataInputStream::AppDataInputStream(const std::string& path)
    : InputStream(lang::Ptr<InputStream>(new FileInputStream(detail::joinUnderRoot(getAppDataPath(), path)))) {}

AppDataInputStream::~AppDataInputStream() = default;

namespace {

// A path that already names a file inside the bundle (an application's resource
// path) is kept; any other is joined under the bundle.
std::string bundleFile(const std::string& path) {
    const std::string& root = getBundlePath();
    if (!root.empty() && root.back() == '/' && path.compare(0, root.size(), root) == 0)
        return detail::checkUnderRoot(root, path);
    return detail::joinUnderRoot(root, path);
}

}  // namespace

BundleInputStream::BundleInputStream(const std::string& path)
    : InputStream(lang::Ptr<InputStream>(new FileInputStream(bundleFile(path)))) {}

BundleInputStream::~BundleInputStream() = default;

}  // namespace io

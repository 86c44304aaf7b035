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

BundleInputStream::BundleInputStream(const std::string& path)
    : InputStream(lang::Ptr<InputStream>(new FileInputStream(detail::joinUnderRoot(getBundlePath(), path)))) {}

BundleInputStream::~BundleInputStream() = default;

}  // namespace io

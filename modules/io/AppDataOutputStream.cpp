/*
 * Resolves the path under the application-data folder, then hands it to the atomic writer, whose
 * constructor opens the temporary file.
 */
#include <io/AppDataOutputStream.h>

#include <io/AppFolders.h>
#include <io/detail/RootedPath.h>

namespace io {

AppDataOutputStream::AppDataOutputStream(const std::string& path, bool synchronize)
    : AtomicFileOutputStream(detail::joinUnderRoot(getAppDataPath(), path), synchronize,
                             "Failed to open {0} for writing, with errno {1} ({2})") {}

}  // namespace io

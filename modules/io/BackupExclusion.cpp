/*
 * Forwards each request to one process-wide handler, and does nothing while that handler is empty.
 */
#include <io/BackupExclusion.h>

#include <utility>

namespace io {

namespace {

BackupExclusionHandler& handler() {
    // Constructed on first use, so other static initialisers may install a handler.
    static BackupExclusionHandler h;
    return h;
}

}  // namespace

void setExcludeFromBackupFlag_iOS(const std::string& path, bool exclude) {
    if (handler()) handler()(path, exclude);
}

BackupExclusionHandler setBackupExclusionHandler(BackupExclusionHandler h) {
    BackupExclusionHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

}  // namespace io

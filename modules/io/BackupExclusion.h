// Marks files as kept out of (or put back into) the device's backups.
//
// Linux has no backup service that reads such a mark, so by default this does
// nothing. A handler can be installed (tests, or a platform layer with a backup
// service); a handler reports failure by throwing io::IOException
// "setExcludeFromBackupFlag_iOS() FAILED path {0} error:{1}".
#pragma once

#include <functional>
#include <string>

namespace io {

void setExcludeFromBackupFlag_iOS(const std::string& path, bool exclude);

// Replaces the handler; an empty function restores the default (no-op). Returns
// the previous one. Set at start-up, not while files are being written.
using BackupExclusionHandler = std::function<void(const std::string& path, bool exclude)>;
BackupExclusionHandler setBackupExclusionHandler(BackupExclusionHandler handler);

}  // namespace io

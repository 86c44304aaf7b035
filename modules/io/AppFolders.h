// The three application folders, process-wide: the user's data folder, the
// read-only bundle and the cache. The start-up code sets them once, each ending
// in "/", before anything reads a file; they are not guarded by a lock.
#pragma once

#include <string>

namespace io {

// Each stores the string unchanged.
void setBundlePath(const std::string& path);
void setAppDataPath(const std::string& path);
void setCachePath(const std::string& path);

// Bundle and data folders start as ".".
const std::string& getBundlePath();
const std::string& getAppDataPath();
// The cache folder; while none is set, the first call fixes it to
// "<app data>/Tesslo-Cache/" (normalised) and keeps that value.
const std::string& getCachePath();

}  // namespace io

// Paths under an application folder: the join that the app-data and bundle streams
// and the rooted file systems use, refusing relative paths that climb out of the
// folder through "..".
#pragma once

#include <string>

namespace io {
namespace detail {

// True when walking the "/"-separated components of rel ever goes above its start.
bool climbsOut(const std::string& rel);

// The normalised join of root and path (one leading "/" of path dropped). Throws
// io::IOException "Path '{0}' is outside of the folder {1}" when the result does not
// lie under root.
std::string joinUnderRoot(const std::string& root, const std::string& path);

// For a path that already begins with root: throws the same exception when the
// rest climbs out of it, else returns path.
const std::string& checkUnderRoot(const std::string& root, const std::string& path);

}  // namespace detail
}  // namespace io

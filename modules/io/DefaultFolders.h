// The application folders a Linux host gives the engine at launch.
#pragma once

#include <string>

namespace io {

// Sets the three folders, each ending in "/":
// - data: $XDG_DATA_HOME/<appName>/ (default ~/.local/share/<appName>/), created
//   when missing so that the first save can be written;
// - cache: $XDG_CACHE_HOME/<appName>/ (default ~/.cache/<appName>/), created by
//   the cache file system when first written to;
// - bundle: bundlePath (the game data folder named on the command line; empty
//   means the current folder).
// Relative XDG values are ignored, as the XDG rules ask. Throws io::IOException
// when there is no home folder to fall back on or the data folder cannot be made.
void initDefaultFolders(const std::string& bundlePath, const std::string& appName = "plumora");

}  // namespace io

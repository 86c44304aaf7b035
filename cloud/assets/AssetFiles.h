// The file names of an asset under the application-data folder, the check that
// keeps an asset name inside "assets_service/", and the backup exclusion of a
// finished asset.
#pragma once

#include <string>

namespace qvs {
namespace assets {

// "assets_service/" + name
std::string assetFilePath(const std::string& name);
// s + ".part"
std::string partialFileName(const std::string& s);
// s + ".tmp"
std::string tempFileName(const std::string& s);

// False for a name that is empty or holds "..", a leading "/", "\", NUL or
// another control character, a ":" (read as a drive by the path code), an empty part ("a//b", "a/") or a part ".": such a
// name (from a caller or a server) would be used as a path outside the asset's
// own file. False too for a name that is not UTF-8: names become registry keys.
bool isValidAssetName(const std::string& name);

// Marks the application-data file path as excluded from backups; false when
// that failed.
bool setExcludedFromBackup(const std::string& path);

}  // namespace assets
}  // namespace qvs

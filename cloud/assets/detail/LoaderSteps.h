// The file steps the asset loaders share: checking a download before it may
// replace anything, putting a checked file in place, keeping a partial file.
// Paths are relative to the application-data folder.
#pragma once

#include <cstdint>
#include <string>

#include <assets/Assets.h>

namespace qvs {
namespace assets {
namespace detail {

// The MD5 of the downloaded file at path when it holds exactly info.size bytes
// (as counted and on disk) and hashes to info.hash; otherwise throws
// qvs::Exception with the mismatch.
std::string checkDownload(const std::string& path, uint64_t bytesWritten, bool writeFailed,
                          const Assets::Info& info);
// Moves a checked file over the asset's final file and records md5. The old
// record goes first: a process killed between the steps leaves no record, so the
// next load downloads again instead of trusting a file that does not match.
void installFinal(const std::string& name, const std::string& from, const std::string& md5);
// Moves a cut download to the asset's partial file, tied to the announced hash.
void keepPartial(const std::string& tmp, const Assets::Info& info);
// Removes the asset's partial file and its record.
void dropPartial(const std::string& name);
void removeQuietly(const std::string& path);

}  // namespace detail
}  // namespace assets
}  // namespace qvs

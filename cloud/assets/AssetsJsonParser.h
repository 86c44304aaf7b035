// Readers of the metadata answer of the assets service, and the API version of a
// segment backend. Pure functions: any thread. Failures are qvs::Exception.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <assets/Assets.h>

namespace qvs {
namespace assets {

// The "assets" list by name (the first of a duplicated name wins).
std::map<std::string, Assets::Info> toAssetInfo(const std::string& body);
// The "failedAssets" list, in order.
std::vector<std::string> toFailedAssets(const std::string& body);
// "1" for backend 0, "2" for 1 and 2 (2 with a WARNING); any other value throws
// "Unsupported segment backend.".
std::string backendToApiVersion(int segmentBackend);

}  // namespace assets
}  // namespace qvs

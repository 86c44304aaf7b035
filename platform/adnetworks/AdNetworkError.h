// An error as the ad networks' SDKs hand it out: the network's own code, a
// description and, where the network gives one, a suggestion.
#pragma once

#include <string>

namespace platform {

struct AdNetworkError {
    int code = 0;
    std::string description;
    std::string recoverySuggestion;
};

}  // namespace platform

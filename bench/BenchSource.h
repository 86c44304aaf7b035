// Where the benchmark programs find the repository's data: PLUMORA_SOURCE_DIR
// when set, otherwise the source tree these programs were built from.
#pragma once

#include <cstdlib>
#include <string>

namespace bench {

inline std::string sourceRoot() {
    if (const char* root = std::getenv("PLUMORA_SOURCE_DIR")) return root;
    std::string folder = __FILE__;
    return folder.erase(folder.rfind("/bench/"));
}

}  // namespace bench

// Where the benchmark programs find the repository's data: PLUMORA_SOURCE_DIR
// when set, otherwise the source tree these programs were built from.
#pragma once

#include <cstdlib>
#include <string>

namespace bench {

inline std::string sourceRoot() {
    if (const char* root = std::getenv("PLUMORA_SOURCE_DIR")) return root;
#ifdef PLUMORA_BENCH_SOURCE_ROOT
    return PLUMORA_BENCH_SOURCE_ROOT;
#else
    std::string folder = __FILE__;
    return folder.erase(folder.rfind("/bench/"));
#endif
}

}  // namespace bench

// The cloud client's version: four numbers and their dotted text.
#pragma once

#include <string>

namespace qvs {

struct SdkVersion {
    SdkVersion(int major, int minor, int patch, int build);

    int major, minor, patch, build;
    std::string text;  // "4.5.2.0"
};

extern const SdkVersion SDK_VERSION;

}  // namespace qvs

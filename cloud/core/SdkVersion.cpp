/*
 * Builds SDK_VERSION during static initialization, so static initializers in other files cannot
 * count on it being ready.
 */
#include <core/SdkVersion.h>

namespace qvs {

SdkVersion::SdkVersion(int ma, int mi, int pa, int bu)
    : major(ma), minor(mi), patch(pa), build(bu),
      text(std::to_string(ma) + "." + std::to_string(mi) + "." + std::to_string(pa) + "." + std::to_string(bu)) {}

const SdkVersion SDK_VERSION(4, 5, 2, 0);

}  // namespace qvs

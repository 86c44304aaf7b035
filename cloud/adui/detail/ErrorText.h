// The text the browser's error alert shows for a failed load: the system's own
// description for the common URL-loading errors, its generic one otherwise.
#pragma once

#include <string>

namespace qvs {
namespace ads {
namespace detail {

std::string describeLoadError(const std::string& domain, int code);

}  // namespace detail
}  // namespace ads
}  // namespace qvs

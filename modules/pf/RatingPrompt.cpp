// No system rating prompt on this platform.
#include <pf/RatingPrompt.h>

namespace pf {

bool isSystemRatingPromptSupported() { return false; }

void showSystemRatingPrompt() {}

}  // namespace pf

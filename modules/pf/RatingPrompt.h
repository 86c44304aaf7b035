// The system's built-in rating prompt, which this platform does not have.
#pragma once

namespace pf {

// Always false.
bool isSystemRatingPromptSupported();
// Does nothing.
void showSystemRatingPrompt();

}  // namespace pf

// One finger on the screen as the application sees it.
#pragma once

namespace framework {

struct TouchEvent {
    // Pixels of the GL view: view points times the content scale, truncated
    // toward zero.
    int x = 0;
    int y = 0;
    // The platform's touch object: the same for one finger from touch-down to
    // lift-off; touches are compared by it alone. Not owned.
    const void* identity = nullptr;
};

}  // namespace framework

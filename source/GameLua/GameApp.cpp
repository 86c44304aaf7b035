/*
 * Picks the next zoom level and sets up the easing towards it, leaving zoom itself unchanged.
 */
#include <GameLua/GameApp.h>

#include <cmath>

void GameApp::toggleZoomSteps(int count, float min, float max) {
    if (count < 2) return;  // no second level to step to
    zoomFrom = zoom;
    zoomEasingTime = 0;
    zoomEasingDuration = 1.0f;
    const float step = (max - min) / static_cast<float>(count - 1);
    // Rounds to the nearest level. With levels 1, 2 and 3, zoom 1.4 gives index 0 and target 2;
    // zoom 3 gives index 2 and wraps to 1.
    const double index = std::floor((static_cast<double>(zoom) - min) / step + 0.5);
    if (index < count - 1) {
        zoomTo = min + static_cast<float>(index + 1) * step;
    } else {
        zoomTo = min;
    }
}

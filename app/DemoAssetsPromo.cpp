// The image of the sample's cross-promotion ad, which the local cloud serves as
// a native ad (the game does not ship it): a violet 240 x 120 panel with an
// orange ball and a white play arrow. The sheet descriptions under
// samples/demo/data/variant/ lay out this image, so its size is theirs.
#include "DemoArt.h"

namespace demoart {

void writeCrossPromo(const std::string& path) {
    constexpr int W = 240, H = 120;
    Canvas c(W, H);
    c.shape(0, 0, W, H, 0xFF7B2CBF, [](float x, float y) { return roundedRect(x, y, W, H, 16); });
    c.paint(0, 0, W, H, 0xF4A261, [](float x, float y) { return std::hypot(x - 64.f, y - 60.f) < 36.f; });
    // The arrow: the triangle (140, 30), (140, 90), (200, 60).
    c.paint(0, 0, W, H, 0xFFFFFF, [](float x, float y) {
        return x >= 140.f && x <= 200.f && std::fabs(y - 60.f) <= (200.f - x) / 2.f;
    });
    writePNG(path, c.rgba, c.width, c.height);
}

}  // namespace demoart

// The dark backdrop behind a full-screen movie. It swallows every touch, so the
// game below never sees them, and follows the root view's size.
#pragma once

#include <ui/View.h>

namespace pf {

class TSVideoPlayerView : public platform::View {
public:
    explicit TSVideoPlayerView(const platform::Rect& frame) : platform::View(frame) {}

    // Flexible width and height.
    static constexpr int AUTORESIZING_MASK = 0x12;
    // Red, green, blue, alpha.
    static constexpr float BACKGROUND[4] = {0.0f, 0.1f, 0.0f, 1.0f};

    bool userInteractionEnabled = true;

    // Touches end here.
    void touchesBegan() {}
    void touchesMoved() {}
    void touchesEnded() {}
    void handleTouchAtLocation(float, float) {}
};

}  // namespace pf

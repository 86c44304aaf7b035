// The few controls the video player's views are built of, as state objects:
// a button (title or images, one action), an image view, an activity indicator,
// the status bar, and animations, which apply their changes at once and are
// recorded by name and duration; their completion runs on a timer. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <ui/View.h>

namespace platform {

struct Size {
    float width = 0, height = 0;
};

class Button : public View {
public:
    std::string title;
    float titleFontSize = 0;
    std::string image;             // normal state
    std::string highlightedImage;  // highlighted state
    std::string backgroundImage;   // normal state
    std::function<void()> onTouchUpInside;
    // A user's tap: the action, if any.
    void tap() {
        if (onTouchUpInside) onTouchUpInside();
    }
};

class ImageView : public View {
public:
    std::string image;
};

class ActivityIndicator : public View {
public:
    bool isAnimating() const { return animating_; }
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }

private:
    bool animating_ = false;
};

struct StatusBar {
    bool hidden = false;
    int style = 0;  // 1: light
};
StatusBar& statusBar();

struct AnimationRecord {
    std::string name;
    double seconds;
};
// Runs changes now and records the animation; completion (may be empty) runs
// seconds later on the default event processor.
void animate(const std::string& name, double seconds, const std::function<void()>& changes,
             std::function<void()> completion = nullptr);
const std::vector<AnimationRecord>& animationRecords();
void clearAnimationRecords();

// The pixel size of a PNG image of the bundle ("images/x.png" or "x": ".png"
// added when the name has no extension); 0 x 0 when missing or not a PNG.
Size bundleImageSize(const std::string& name);
// The size in the header bytes of a PNG file; 0 x 0 when they are not one.
Size pngImageSize(const unsigned char* bytes, size_t size);

}  // namespace platform

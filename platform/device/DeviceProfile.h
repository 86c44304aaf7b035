// The simulated device the program runs on: its screen (portrait pixels and
// content scale), interface idiom, status-bar orientation, system version and the
// physical orientation that tests rotate. One profile is current per process; the
// start-up code picks it from the command line before anything reads it.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Orientation values of the device and the status bar, as the platform numbers them.
enum DeviceOrientation {
    ORIENTATION_UNKNOWN = 0,
    ORIENTATION_PORTRAIT = 1,
    ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
    ORIENTATION_LANDSCAPE_LEFT = 3,
    ORIENTATION_LANDSCAPE_RIGHT = 4,
    ORIENTATION_FACE_UP = 5,
    ORIENTATION_FACE_DOWN = 6
};

struct DeviceProfile {
    enum Idiom { IDIOM_PHONE = 0, IDIOM_TABLET = 1 };

    std::string name;          // "tablet", "phone", or a test's own
    int widthPixels = 768;     // portrait width of the screen in pixels
    int heightPixels = 1024;   // portrait height in pixels
    float scale = 1.0f;        // pixels per point
    Idiom idiom = IDIOM_TABLET;
    // False models a system too old to answer the idiom query (counts as a phone).
    bool answersIdiom = true;
    int statusBarOrientation = ORIENTATION_PORTRAIT;
    std::string systemVersion = "9.0";
    int deviceOrientation = ORIENTATION_PORTRAIT;

    // Screen size in points (pixels divided by the scale).
    float widthPoints() const { return static_cast<float>(widthPixels) / scale; }
    float heightPoints() const { return static_cast<float>(heightPixels) / scale; }
    bool isTablet() const { return answersIdiom && idiom == IDIOM_TABLET; }

    // 768 x 1024, scale 1, tablet idiom, portrait.
    static DeviceProfile tablet();
    // 640 x 1136, scale 2, phone idiom, portrait.
    static DeviceProfile phone();
    // The named profile ("tablet" or "phone"); false leaves *out untouched.
    static bool byName(const std::string& name, DeviceProfile* out);
};

// The current profile of the process (the tablet until set). Main thread only.
const DeviceProfile& currentDevice();
void setCurrentDevice(const DeviceProfile& profile);

// Rotates the current device and tells every orientation observer, in the order
// they were added, with the new value (also when it equals the old one, as the
// platform posts a notice for each physical change it detects).
void rotateDevice(int orientation);

// Observers of device rotation; the id removes one again. Main thread only.
using OrientationObserver = std::function<void(int orientation)>;
int addOrientationObserver(OrientationObserver observer);
void removeOrientationObserver(int id);

}  // namespace platform

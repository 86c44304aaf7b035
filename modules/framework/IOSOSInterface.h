// The operating-system interface over the application delegate: start and stop
// requests go to the delegate's frame loop, resolution and orientation to its
// rendering context and the application object. Owned by the delegate; main thread.
#pragma once

#include <framework/OSInterface.h>

namespace framework {

class AppController;

class IOSOSInterface : public OSInterface {
public:
    // controller is not owned and outlives this object.
    IOSOSInterface(AppController* controller, gr::Context::OrientationType orientation,
                   const std::string& basePath, bool paused);

    std::string getBasePath() override { return basePath_; }
    void setResolution(int width, int height) override;
    void setOrientation(gr::Context::OrientationType orientation) override;
    void setScreenSaverEnabled(bool enabled) override;
    void startUpdate() override;
    void stopUpdate() override;
    void setFullScreen(bool) override {}
    bool isFullScreen() override { return true; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() override { return false; }

    // True after stopUpdate, false after startUpdate; while set, activity changes
    // leave the frame loop alone.
    bool isPaused() const { return paused_; }
    gr::Context::OrientationType getOrientation() const { return orientation_; }

private:
    AppController* controller_;
    gr::Context::OrientationType orientation_;
    std::string basePath_;
    bool paused_;
};

}  // namespace framework

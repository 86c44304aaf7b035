// What the application and the game may ask of the operating system: base path,
// resolution, orientation, screen saver, pausing the frame loop, full screen and
// mouse capture. framework::IOSOSInterface is the implementation the delegate makes.
#pragma once

#include <string>
#include <vector>

#include <gr/Context.h>

namespace framework {

class OSInterface {
public:
    // The argument lists stay empty (the pointer list holds only its null entry).
    OSInterface();
    virtual ~OSInterface();
    OSInterface(const OSInterface&) = delete;
    OSInterface& operator=(const OSInterface&) = delete;

    virtual std::string getBasePath() = 0;
    // Portrait pixels; the context swaps them for the landscape orientations.
    virtual void setResolution(int width, int height) = 0;
    virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
    virtual void setScreenSaverEnabled(bool enabled) = 0;
    // Resume and pause the frame loop, independently of the application's activity.
    virtual void startUpdate() = 0;
    virtual void stopUpdate() = 0;
    virtual void setFullScreen(bool fullscreen) = 0;
    virtual bool isFullScreen() = 0;
    virtual bool captureMouse(bool capture) = 0;
    virtual bool isMouseCaptured() = 0;

    const std::vector<std::string>& getArguments() const { return arguments_; }
    char* const* getArgv() const { return argv_.data(); }

private:
    std::vector<char*> argv_;
    std::vector<std::string> arguments_;
};

}  // namespace framework

// A game application with nothing around it, for the tests, fuzz targets and
// benchmarks that drive GameLua without a host: an OS interface that does
// nothing and a GameApp whose update does nothing.
#pragma once

#include <string>
#include <utility>

#include <GameLua/GameApp.h>
#include <framework/OSInterface.h>

namespace gametest {

class NullOS : public framework::OSInterface {
public:
    explicit NullOS(std::string base = "/") : basePath(std::move(base)) {}
    std::string basePath;
    std::string getBasePath() override { return basePath; }
    void setResolution(int, int) override {}
    void setOrientation(gr::Context::OrientationType) override {}
    void setScreenSaverEnabled(bool) override {}
    void startUpdate() override {}
    void stopUpdate() override {}
    void setFullScreen(bool) override {}
    bool isFullScreen() override { return true; }
    bool captureMouse(bool) override { return true; }
    bool isMouseCaptured() override { return false; }
};

class BareGameApp : public GameApp {
public:
    explicit BareGameApp(framework::OSInterface* os) : GameApp(os, "data") {}
    void update(gr::Context*, int, float) override {}
};

}  // namespace gametest

// The sample application that stands in for the game: its object swirls sprites
// whose places the sample's Lua frame logic computes, and it provides the game's
// start-up hooks (GameHooks.cpp). The run's bounds come from the command line.
#pragma once

#include <cstdint>
#include <string>

#include <framework/App.h>
#include <gr/Image.h>
#include <lang/Ptr.h>

namespace lua {
class LuaState;
}

namespace app {

struct SampleSettings {
    int sprites = 1000;
    // The frame after which the screenshot is written; 0: none.
    long screenshotFrame = 0;
    std::string screenshot;  // PNG file; empty: none
    std::string image = "images/ball.png";   // in the bundle
    std::string script = "scripts/demo.lua";  // in the bundle
};

// Process-wide; main sets it before the application object exists.
SampleSettings& sampleSettings();

// What the launch options held, as the game keeps them for later.
struct LaunchRecord {
    bool location = false;
    std::string localNotificationEvent;
    std::string remoteNotificationJSON;
};
LaunchRecord& launchRecord();

// The resource folder names and the title the game's configure function sets.
struct ResourceFolders {
    std::string data, images, fonts, audio, localization, levels, scripts, ipad, shaders;
    std::string title;
};
ResourceFolders& resourceFolders();

class SampleApp : public framework::App {
public:
    SampleApp(framework::OSInterface* os, gr::Context* context);
    // Logs the run's statistics.
    ~SampleApp() override;

    void init() override;
    // The first call loads the sprite image and the script; every call with bit 2
    // advances the script's time by dt (at most 0.1 s), with bit 1 draws.
    void update(gr::Context* context, int flags, float dt) override;
    void openedFromApplication(const std::string& sourceApplication) override;
    void loadFromURL(const std::string& url) override;

private:
    void load(gr::Context* context);
    void render(gr::Context* context);

    lang::Ptr<gr::Context> context_;
    lang::Ptr<lua::LuaState> lua_;
    lang::Ptr<gr::Image> image_;
    int64_t startMillis_ = 0;
    float time_ = 0.f;
    long frames_ = 0;
};

}  // namespace app

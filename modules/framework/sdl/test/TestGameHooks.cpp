// The game's hooks of the SDL host tests: a plain configuration and an
// application object that draws nothing.
#include <framework/GameHooks.h>

namespace framework {

namespace {
struct IdleApp : App {
    IdleApp(OSInterface* os) : App(os, "") {}
    void update(gr::Context*, int, float) override {}
};
}  // namespace

void configureApp(App::Configuration& config, OSInterface*) { config.renderer.push_back(gr::Context::PLATFORM_GLES2); }

App* createApp(OSInterface* os, gr::Context*) { return new IdleApp(os); }

bool handleAppSpecificLaunchingOptions(const LaunchOptions&) { return false; }

}  // namespace framework

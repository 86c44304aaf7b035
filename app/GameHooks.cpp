// The program's start-up hooks: the game's application class Plumora.
#include <framework/GameHooks.h>

#include <GameLua/Plumora.h>

namespace framework {

void configureApp(App::Configuration& config, OSInterface*) { Plumora::configure(config); }

App* createApp(OSInterface* os, gr::Context* context) { return new Plumora(os, context); }

bool handleAppSpecificLaunchingOptions(const LaunchOptions& options) { return Plumora::handleLaunchOptions(options); }

}  // namespace framework

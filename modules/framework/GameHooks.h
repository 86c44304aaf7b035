// The game's start-up hooks, defined by the game (the program links exactly one
// definition of each). Called by the application delegate on the main thread.
#pragma once

#include <framework/App.h>
#include <framework/LaunchOptions.h>
#include <framework/OSInterface.h>
#include <gr/Context.h>

namespace framework {

// Fills the start-up configuration before any window, view or context exists.
void configureApp(App::Configuration& config, OSInterface* os);

// The game's application object; the delegate owns it from then on and calls
// App::init at once.
App* createApp(OSInterface* os, gr::Context* context);

// Records what the game needs of the launch options; the answer (whether a
// location or remote-notification launch was seen) is ignored by the delegate.
bool handleAppSpecificLaunchingOptions(const LaunchOptions& options);

}  // namespace framework

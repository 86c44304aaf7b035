// How the program ends: every orderly end (quit, end of a bounded run) and the
// end after an unhandled exception leaves through one hook, which tests replace
// with a recorder. The default hook calls std::exit.
#pragma once

#include <functional>

namespace framework {

using ExitHook = std::function<void(int code)>;

// Installs hook (empty: the default) and returns the previous one.
ExitHook setExitHook(ExitHook hook);

// Runs the hook; with the default one this does not return.
void exitProcess(int code);

}  // namespace framework

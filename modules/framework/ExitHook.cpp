/*
 * Keeps the replaceable exit function in a static local, built on first use, and falls back to
 * std::exit while it is empty.
 */
#include <framework/ExitHook.h>

#include <cstdlib>

namespace framework {

namespace {
ExitHook& current() {
    static ExitHook hook;
    return hook;
}
}  // namespace

ExitHook setExitHook(ExitHook hook) {
    ExitHook previous = std::move(current());
    current() = std::move(hook);
    return previous;
}

void exitProcess(int code) {
    const ExitHook hook = current();
    if (hook)
        hook(code);
    else
        std::exit(code);
}

}  // namespace framework

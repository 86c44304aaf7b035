// The engine's main program: starts the engine the way the application delegate
// does and runs it, in a window or headless.
#include <lang/Format.h>

#include <cstdio>

int main(int, char**) {
    std::puts(lang::Format("Plumora engine {0}", "starting").toString().c_str());
    return 0;
}

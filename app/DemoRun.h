// The headless run of the sample: a real OpenGL ES 2 context without a window,
// the sample's Lua frame logic placing sprites, a screenshot of the last frame.
#pragma once

#include <string>

namespace app {

struct DemoOptions {
    int width = 768;
    int height = 1024;
    int frames = 120;
    int sprites = 1000;
    std::string image = "images/ball.png";   // in the bundle
    std::string script = "scripts/demo.lua";  // in the bundle
    std::string screenshot;                   // PNG written after the last frame; empty: none
};

// Throws the engine's exceptions on failure (no GL, missing files, Lua errors).
void runDemo(const DemoOptions& options);

}  // namespace app

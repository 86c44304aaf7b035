// Entry point of every test program: sets the environment that lets graphics and
// sound run on a machine with no display and no sound card (values already set by
// the caller win), then runs the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#ifndef PLUMORA_SOURCE_DIR
#define PLUMORA_SOURCE_DIR ""
#endif

int main(int argc, char** argv) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("PLUMORA_SOURCE_DIR", PLUMORA_SOURCE_DIR, 0);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

// Entry point of every test program: sets the environment that lets graphics and
// sound run on a machine with no display and no sound card (values already set by
// the caller win), then runs the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#ifndef PLUMORA_SOURCE_DIR
#define PLUMORA_SOURCE_DIR ""
#endif

#if defined(__SANITIZE_THREAD__)
#define PLUMORA_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PLUMORA_TSAN_BUILD 1
#endif
#endif

#ifdef PLUMORA_TSAN_BUILD
// The race detector's built-in suppressions. The local HTTP test server's
// library is not built for the detector, so its internal locking is invisible
// and the string copies it makes on its connection threads look like races;
// only accesses made from inside that library are ignored. The audio library
// likewise: its mixer thread copies the buffers it allocated under its own
// locks.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n"
           "called_from_lib:libopenal.so.1\n";
}
#endif

int main(int argc, char** argv) {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("PLUMORA_SOURCE_DIR", PLUMORA_SOURCE_DIR, 0);
#ifdef PLUMORA_TSAN_BUILD
    // The software GL driver is not built for the race detector, which reports
    // its rasteriser threads' locks when a context is destroyed. Without those
    // threads the driver renders on the calling thread and every report left
    // is about code we build.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

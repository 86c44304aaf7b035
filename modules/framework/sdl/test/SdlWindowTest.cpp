// The SDL host's window on SDL's offscreen video driver: the delegate's start-up
// on an ES 2 window (framebuffer 0), the left mouse button as a touch, focus as
// activity and the window's close as a quit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/ApplicationMain.h>
#include <framework/ExitHook.h>
#include <framework/sdl/SdlHost.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>

using framework::App;

namespace {

// The fixture launches the delegate on a window of the SDL host, and the cases then queue SDL
// events and call pumpEvents to have the host pass them on. Results are read from the
// application's touch events, the delegate's display link and the host's quit request. When the
// launch throws, its message is stored in skip, and each case tests that first, so a machine
// without a usable video driver skips instead of failing.
struct SdlWindowTest : ::testing::Test {
    void SetUp() override {
        // Both variables are set before the launch, so that folders derived from them lie in the
        // temporary directory. The final 1 overwrites a value already present in the environment.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        host.reset(new framework::SdlHost());
        delegate.reset(new framework::AppController(*host, dir / "bundle"));
        try {
            delegate->didFinishLaunchingWithOptions(framework::LaunchOptions());
        } catch (const std::exception& e) {
            skip = e.what();
        }
    }
    void TearDown() override {
        // The host goes last because the delegate was built on a reference to it.
        delegate.reset();
        App::destroyInstance();
        host.reset();
    }
    // Any type other than SDL_MOUSEMOTION is filled in as a left button event. The state argument
    // matters for motion alone; a button's state follows from its type.
    void push(Uint32 type, int x, int y, Uint32 state) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = state;
            // The id comes from the window whose GL context is current on this thread, so push()
            // needs a successful launch before it.
            e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        }
        // SDL copies the event into its queue, so the local may go out of scope before the host
        // reads it.
        SDL_PushEvent(&e);
    }

    iotest::TempDir dir;
    iotest::FolderGuard folders;
    std::unique_ptr<framework::SdlHost> host;
    std::unique_ptr<framework::AppController> delegate;
    std::string skip;
};

TEST_F(SdlWindowTest, WindowFramebufferIsTheDrawable) {
    if (!skip.empty()) GTEST_SKIP() << "no ES 2 window on this SDL video driver: " << skip;
    EXPECT_EQ(gr::gles2::defaultFramebuffer, 0u);
    EXPECT_EQ(delegate->getView()->getFramebuffer(), 0u);
    EXPECT_EQ(delegate->getView()->getBackingWidth(), 768);
    EXPECT_EQ(delegate->getView()->getBackingHeight(), 1024);
}

TEST_F(SdlWindowTest, MouseIsTheFirstFinger) {
    if (!skip.empty()) GTEST_SKIP() << "no ES 2 window on this SDL video driver: " << skip;
    std::vector<std::string> seen;
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    // The inner lambda copies what, a parameter that is gone once record returns, but refers to
    // seen. That reference stays valid because seen is declared before links and so is destroyed
    // after them.
    auto record = [&](const char* what) {
        return [&seen, what](const framework::TouchEvent& t) {
            seen.push_back(std::string(what) + " " + std::to_string(t.x) + "," + std::to_string(t.y));
        };
    };
    std::vector<lang::Ptr<lang::event::Link>> links = {p.doListen(App::EVENT_TOUCH_BEGAN, record("began")),
                                                       p.doListen(App::EVENT_TOUCH_MOVED, record("moved")),
                                                       p.doListen(App::EVENT_TOUCH_ENDED, record("ended"))};
    push(SDL_MOUSEMOTION, 5, 5, 0);  // no button: not a touch
    push(SDL_MOUSEBUTTONDOWN, 10, 20, 0);
    push(SDL_MOUSEMOTION, 30, 40, SDL_BUTTON_LMASK);
    push(SDL_MOUSEBUTTONUP, 31, 41, 0);
    // One call drains all four queued events in order. The buttonless motion to 5,5 leaves no
    // line, so three remain.
    host->pumpEvents(*delegate);
    const std::vector<std::string> expected = {"began 10,20", "moved 30,40", "ended 31,41"};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(App::getInstance()->getTouches().empty());
}

TEST_F(SdlWindowTest, FocusAndQuit) {
    if (!skip.empty()) GTEST_SKIP() << "no ES 2 window on this SDL video driver: " << skip;
    // No application loop runs here, so the case activates the delegate itself, matching the host,
    // which starts with its active flag set.
    delegate->applicationDidBecomeActive();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;  // already active: nothing new
    SDL_PushEvent(&e);
    host->pumpEvents(*delegate);
    EXPECT_NE(delegate->displayLink(), nullptr);
    // The same event object is queued again with a new subtype, which works because the earlier
    // one was copied.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    host->pumpEvents(*delegate);
    EXPECT_EQ(delegate->displayLink(), nullptr);
    EXPECT_FALSE(delegate->isUpdateAllowed());
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The focus and the quit are handled in one call: the display link is back, and the quit is
    // left as a request for the caller to act on.
    host->pumpEvents(*delegate);
    EXPECT_NE(delegate->displayLink(), nullptr);
    EXPECT_TRUE(host->isQuitRequested());
}

}  // namespace

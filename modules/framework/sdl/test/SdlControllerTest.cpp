// SDL game controllers through SDL's virtual joysticks: the host turns their
// buttons, pad and sticks into framework controller elements, and the handler
// raises the framework's events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/GameController.h>
#include <framework/ZelGameControllerHandler.h>
#include <framework/sdl/SdlHost.h>
#include <lang/EventProcessor.h>

using framework::App;
using framework::GameControllerCenter;

namespace {

// Each case attaches a virtual joystick, sets its buttons or axes and calls pump(), which has the
// host turn SDL's events into changes on a GameController. The ZelGameControllerHandler raises
// framework events from those changes, and the fixture's listeners write them as text lines into
// seen(), where the case compares them. The cases create the handler themselves, because whether a
// controller connects before or after it is part of what is checked. The GameControllerCenter and
// the line list are shared across the process, so SetUp clears both.
struct PlainApp : App {
    PlainApp() : App(nullptr, "") {}
    void update(gr::Context*, int, float) override {}
};

// A function-local static, so the listeners can reach the list without capturing the fixture. It
// outlives a case, which is why SetUp empties it.
std::vector<std::string>& seen() {
    static std::vector<std::string> lines;
    return lines;
}

struct SdlControllerTest : ::testing::Test {
    void SetUp() override {
        GameControllerCenter::shared().reset();
        seen().clear();
        lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
        links = {p.doListen(App::EVENT_CONTROLLER_KEY_DOWN,
                            [](framework::KeyType k, int pl) { add("cdown", k, pl); }),
                 p.doListen(App::EVENT_CONTROLLER_KEY_UP, [](framework::KeyType k, int pl) { add("cup", k, pl); }),
                 p.doListen(App::EVENT_KEY_DOWN, [](framework::KeyType k) { add("down", k, -99); }),
                 p.doListen(App::EVENT_KEY_UP, [](framework::KeyType k) { add("up", k, -99); }),
                 p.doListen(App::EVENT_CONTROLLER_AXIS_UPDATE, [](App::ControllerAxis a, float v, int pl) {
                     // std::to_string prints a float with six decimals and keeps the sign of zero,
                     // so the expected texts read "-1.000000" and "-0.000000".
                     seen().push_back("axis " + std::to_string(a) + " " + std::to_string(v) + " p" +
                                      std::to_string(pl));
                 })};
        // The host comes first because the delegate is constructed on a reference to it; TearDown
        // releases them in the opposite order.
        host.reset(new framework::SdlHost());
        delegate.reset(new framework::AppController(*host, ""));
    }
    void TearDown() override {
        for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
        // Counts down because detaching a device moves the later ones to lower indices. With two
        // devices, detaching index 0 first would turn device 1 into device 0, and a rising loop
        // would miss it.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) SDL_JoystickDetachVirtual(i);
        handler.reset();
        delegate.reset();
        host.reset();
        GameControllerCenter::shared().reset();
    }
    // A player of -99 marks the plain key events, which carry no player: add("down", 110, -99)
    // gives "down 110", while add("cdown", 110, 0) gives "cdown 110 p0". The value -1 would not do
    // as a marker, since SDL reports it for a joystick without a player index.
    static void add(const char* what, framework::KeyType k, int player) {
        seen().push_back(std::string(what) + " " + std::to_string(k) + (player == -99 ? "" : " p" + std::to_string(player)));
    }
    // A virtual controller with SDL's standard layout, reported to the host.
    SDL_Joystick* attach() {
        // The last argument asks for no hats, so the directional pad arrives as four ordinary
        // buttons.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        joysticks.push_back(j);
        // Lets the host handle the device's arrival before the case presses anything; otherwise
        // the first press could come before there is a controller to receive it.
        pump();
        return j;
    }
    void pump() {
        // Values set on a virtual joystick become SDL events when the joysticks are updated, so
        // this precedes the host's pass over the queue.
        SDL_JoystickUpdate();
        host->pumpEvents(*delegate);
    }
    // The index is SDL's choice, so the expected lines are built from it instead of a fixed
    // number.
    int playerOf(SDL_Joystick* j) { return SDL_JoystickGetPlayerIndex(j); }

    std::unique_ptr<framework::SdlHost> host;
    std::unique_ptr<framework::AppController> delegate;
    std::unique_ptr<framework::ZelGameControllerHandler> handler;
    std::vector<SDL_Joystick*> joysticks;
    std::vector<lang::Ptr<lang::event::Link>> links;
};

TEST_F(SdlControllerTest, ButtonARaisesBothPairsWithThePlayer) {
    handler.reset(new framework::ZelGameControllerHandler());
    PlainApp app;
    SDL_Joystick* pad = attach();
    ASSERT_EQ(GameControllerCenter::shared().controllers().size(), 1u);
    const std::string p = " p" + std::to_string(playerOf(pad));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    // The button is still held here, yet the key state reads false: the handler raises events
    // without setting the application's key table.
    EXPECT_FALSE(app.isKeyDown(framework::KEY_GAMEPAD_A));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    pump();
    const std::vector<std::string> expected = {"cdown 110" + p, "down 110", "cup 110" + p, "up 110"};
    EXPECT_EQ(seen(), expected);
    EXPECT_FALSE(app.isKeyDown(framework::KEY_GAMEPAD_A));
}

TEST_F(SdlControllerTest, StickUpIsAxisTwoMinusOne) {
    handler.reset(new framework::ZelGameControllerHandler());
    SDL_Joystick* pad = attach();
    const std::string p = " p" + std::to_string(playerOf(pad));
    // Drops whatever connecting the controller has raised, so that the counts and positions below
    // refer to the stick movements alone.
    seen().clear();
    // SDL's vertical axis grows downwards, so -32768 is fully up. The handler negates vertical
    // values, so the host has to deliver +1 for the event to carry -1.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pump();
    // The raw range is lopsided, -32768 to 32767, but both ends have to come out as exactly one in
    // size.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pump();
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0], "axis 2 -1.000000" + p);
    EXPECT_EQ(seen()[1], "axis 3 1.000000" + p);
    // A trigger pulled half way is the analog button L2, pressed.
    seen().clear();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384);
    pump();
    EXPECT_EQ(seen().front(), "cdown 114" + p);
}

TEST_F(SdlControllerTest, DirectionalPadButtonsAndAxes) {
    handler.reset(new framework::ZelGameControllerHandler());
    SDL_Joystick* pad = attach();
    const std::string p = " p" + std::to_string(playerOf(pad));
    seen().clear();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    pump();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    pump();
    // One press yields the controller event, the plain key event and then the pad's axis. On
    // release the axis value 0 is negated like any other vertical value, which gives negative zero
    // and the text "-0.000000".
    const std::vector<std::string> expected = {"cdown 129" + p, "down 129", "axis 12 -1.000000" + p,
                                               "cup 129" + p,   "up 129",   "axis 12 -0.000000" + p};
    EXPECT_EQ(seen(), expected);
}

TEST_F(SdlControllerTest, ControllerPresentBeforeTheHandlerGetsHandlers) {
    SDL_Joystick* pad = attach();  // connected before launch
    handler.reset(new framework::ZelGameControllerHandler());
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    pump();
    EXPECT_EQ(seen().front(), "cdown 111 p" + std::to_string(playerOf(pad)));
    // One that comes later is set up as well.
    SDL_Joystick* second = attach();
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_X, 1);
    pump();
    // The plain event follows the controller event, so the last line is "down 123", the code of
    // GAMEPAD_X.
    EXPECT_EQ(seen().back(), "down 123");
    EXPECT_EQ(GameControllerCenter::shared().controllers().size(), 2u);
}

}  // namespace

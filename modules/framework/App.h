// The game's side of the platform layer: the application delegate, the frame
// loop, the view controller and the game-controller handler drive the game only
// through this class (its virtual operations and its key and touch state) and
// announce the same happenings through the App::EVENT_* events on the default
// event processor. One instance per process; main thread only.
#pragma once

#include <string>
#include <vector>

#include <framework/DropFiles.h>
#include <framework/KeyType.h>
#include <framework/TouchEvent.h>
#include <gr/Context.h>
#include <io/PathName.h>
#include <lang/Event.h>

namespace framework {

class OSInterface;

class App {
public:
    // The start-up record the game's configure function fills before anything is
    // created. Fields marked "not read" are kept for the game's own use.
    struct Configuration {
        std::string name;            // not read
        int width = 0;               // screen pixels before configure; not read after
        int height = 0;
        int minWidth = 0;            // not read
        int minHeight = 0;           // not read
        int bits = 16;               // 32: RGBA8 drawable, anything else RGB565
        bool fullscreen = true;      // not read
        bool showCursor = true;      // not read
        bool depthbuffer = false;    // a 16-bit depth buffer in the GL view
        bool stencilbuffer = false;  // not read
        bool captureMouse = false;   // not read
        bool updateWhenDeactivated = false;  // not read
        int iconResourceID = 0;      // not read
        bool debugMemoryAllocs = false;      // not read
        int orientation = 0;         // a gr::Context::OrientationType: the context's start orientation
        // Allowed orientations. Empty: start in the status bar's, ignore rotation,
        // and offer both landscapes.
        std::vector<gr::Context::OrientationType> autoOrientations;
        int framerate = 60;          // frames per second of the display-driven loop
        std::string publisher;       // not read
        std::string product;         // not read
        std::string dllPath;         // not read
        // Back-end ids in order of preference: gr::Context::PlatformType values, or
        // ids of back ends this build lacks (6, Metal), hence plain ints.
        std::vector<int> renderer;
        bool renderThread = false;   // another thread renders; the GL view leaves its framebuffer alone
        bool singleton = false;      // not read
    };

    // The axis of App::EVENT_CONTROLLER_AXIS_UPDATE.
    enum ControllerAxis {
        AXIS_LEFT_THUMB_X = 1,
        AXIS_LEFT_THUMB_Y = 2,
        AXIS_RIGHT_THUMB_X = 3,
        AXIS_RIGHT_THUMB_Y = 4,
        AXIS_DPAD_X = 11,
        AXIS_DPAD_Y = 12
    };

    // Created during static initialisation, in this order, with the names
    // "App::EVENT_ACTIVATE" and so on; they live for the whole process.
    static const lang::event::Event<void(bool)> EVENT_ACTIVATE;
    static const lang::event::Event<void(bool)> EVENT_ACTIVATE_AUDIO;
    static const lang::event::Event<void()> EVENT_RESOLUTION_CHANGED;
    static const lang::event::Event<void(float, gr::Context*)> EVENT_UPDATE;
    static const lang::event::Event<void(const DropFiles&)> EVENT_DROPFILES;
    static const lang::event::Event<void(const std::string&, const std::string&)> EVENT_LOAD_FROM_URL;
    static const lang::event::Event<void(int, int)> EVENT_MOUSE_MOVE;
    static const lang::event::Event<void(int)> EVENT_MOUSE_WHEEL;
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_BEGAN;
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_MOVED;
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_ENDED;
    static const lang::event::Event<void(KeyType)> EVENT_KEY_DOWN;
    static const lang::event::Event<void(KeyType)> EVENT_KEY_UP;
    static const lang::event::Event<void(KeyType, int)> EVENT_CONTROLLER_KEY_DOWN;
    static const lang::event::Event<void(KeyType, int)> EVENT_CONTROLLER_KEY_UP;
    static const lang::event::Event<void(ControllerAxis, float, int)> EVENT_CONTROLLER_AXIS_UPDATE;
    static const lang::event::Event<void(float, float, float, int)> EVENT_CONTROLLER_ACCELEROMETER_UPDATE;
    static const lang::event::Event<void(int, int)> EVENT_HOVER_BEGAN;
    static const lang::event::Event<void(int, int)> EVENT_HOVER_MOVED;
    static const lang::event::Event<void(int, int)> EVENT_HOVER_ENDED;

    // os is not owned. resourcePath is normalised (io::PathName). Records this
    // object as the process-wide instance, replacing an earlier record.
    App(OSInterface* os, const std::string& resourcePath);
    // Clears the process-wide record when it is this object.
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Once, right after the factory made the object.
    virtual void init() {}
    // Every frame. flags bit value 1: render; bit value 2: advance by dt seconds.
    virtual void update(gr::Context* context, int flags, float dt) = 0;
    virtual void keyDown(KeyType) {}
    virtual void keyUp(KeyType) {}
    virtual void orientationChanged() {}
    virtual void resolutionChanged() {}
    virtual void mouseMove(int, int) {}
    virtual void mouseWheel(int) {}
    // Appends the record.
    virtual void addTouch(const TouchEvent& touch);
    // Overwrites the first record with touch's identity; nothing when none has it.
    virtual void updateTouch(const TouchEvent& touch);
    // Removes every record with touch's identity, keeping the others' order.
    virtual void removeTouch(const TouchEvent& touch);
    virtual void clearTouches();
    // Clears every key state, then clearTouches().
    virtual void activate(bool active);
    virtual void openedFromApplication(const std::string&) {}
    virtual void loadFromURL(const std::string&) {}
    // The answer is ignored by the frame loop.
    virtual bool activateAudio(bool) { return true; }

    static App* getInstance();
    static bool hasInstance();
    // Deletes the instance when there is one, then clears the record.
    static void destroyInstance();

    OSInterface* getOSInterface() const { return os_; }
    void setResourcePath(const std::string& folder);
    // Base path of the OS interface, joined with the resource folder, joined with
    // name (io::PathName's joining rules). Throws io::IOException for a path that
    // overflows io::PathName.
    std::string getResourcePath(const std::string& name) const;

    // key must be a KeyType value (0 to 130); others read false and are not written.
    bool isKeyDown(KeyType key) const;
    void setKeyState(KeyType key, bool down);

    // The fingers on the screen in the order they touched down.
    const std::vector<TouchEvent>& getTouches() const { return touches_; }

    // Kept only: nothing on this platform ends the process on request.
    void requestExit(int exitCode);
    bool isExitRequested() const { return exitRequested_; }
    int getExitCode() const { return exitCode_; }

private:
    OSInterface* os_;
    io::PathName resourcePath_;
    bool keys_[KEY_COUNT];
    bool exitRequested_ = false;
    int exitCode_ = 0;
    std::vector<TouchEvent> touches_;
};

}  // namespace framework

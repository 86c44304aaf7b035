// The product's application class: the framework's frame loop drives it. Its
// first frame runs the one-time start-up (the game object, the data files and the
// game logic, effects, key tables, device analytics, Game Center, language and
// volume); every later frame runs the zoom, the key tables, the volume keys and a
// resolution request, then the game object's update and draw. Main thread only.
#pragma once

#include <memory>
#include <string>

#include <GameLua/GameApp.h>
#include <GameLua/services/GameCenter.h>
#include <framework/App.h>
#include <framework/LaunchOptions.h>
#include <lang/Ptr.h>

class GameLua;
namespace game {
class LuaResources;
}
namespace lua {
class LuaState;
}

class Plumora : public GameApp {
public:
    // The process-wide folder names the configure function sets.
    struct Folders {
        std::string data, images, fonts, audio, localization, levels, scripts, deviceModel, shaders;
    };
    static Folders& folders();

    // Fills the start-up record and the folder names.
    static void configure(framework::App::Configuration& config);

    // What the launch options held, kept for the life of the process.
    struct LaunchProperties {
        bool hasLocationOption = false;
        bool hasRemoteNotificationOption = false;
        std::string remoteNotificationPayload;  // JSON text
        bool hasLocalNotificationOption = false;
        std::string localNotificationEventName;
    };
    static LaunchProperties& launchProperties();
    // Records the launch options (nothing on a system older than 4.0); true for a
    // location or remote-notification launch.
    static bool handleLaunchOptions(const framework::LaunchOptions& options);

    // os and context are not owned; both outlive the object.
    Plumora(framework::OSInterface* os, gr::Context* context);
    // Releases the game object, then the resource object it reaches, then the Lua state.
    ~Plumora() override;

    void init() override;
    void update(gr::Context* context, int flags, float dt) override;
    void keyDown(framework::KeyType key) override;
    void keyUp(framework::KeyType key) override;
    void orientationChanged() override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int delta) override;
    void activate(bool active) override;
    void loadFromURL(const std::string& url) override;
    bool activateAudio(bool active) override;

    GameLua* getGameLua() const { return gameLua.ptr(); }
    game::LuaResources* getLuaResources() const { return luaResources.ptr(); }
    int getState() const { return state; }
    // A URL opened before the start-up ran, waiting for it; empty once handed over.
    const std::string& getPendingURL() const { return pendingURL; }

private:
    void initialize(gr::Context* context);
    void updateFrame(gr::Context* context, float dt);
    void renderFrame(gr::Context* context);
    void chooseLanguage();
    void sendDeviceAnalytics();
    void stepVolume(float change);
    void button(const char* action, framework::KeyType key);

    uint64_t inactiveSince = 0;
    bool inactiveSinceValid = false;
    uint64_t activeSince = 0;
    bool activeSinceValid = false;
    std::unique_ptr<GameCenter> gameCenter;
    bool keyPressedFlags[framework::KEY_COUNT] = {};
    bool keyReleasedFlags[framework::KEY_COUNT] = {};
    gr::Context* context;
    int state = 0;  // 0: start-up not run yet, 1: running
    lang::Ptr<lua::LuaState> luaState;
    lang::Ptr<GameLua> gameLua;
    lang::Ptr<game::LuaResources> luaResources;
    std::string pendingURL;
};

// The application delegate and the root of the running program: at launch it
// builds, in a fixed order, the OS interface, the file-system roots, the game's
// configuration, the window, the GL view and its controller, the rendering
// context, the game-controller handler and the game's application object; then it
// receives the life-cycle callbacks (activity drives the frame loop), opened URLs,
// notifications, the push token and device rotation. It owns the OS interface,
// the context and the application object for the life of the process. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <framework/App.h>
#include <framework/DisplayLink.h>
#include <framework/IOSOSInterface.h>
#include <framework/LaunchOptions.h>
#include <framework/MyEAGLView.h>
#include <framework/MyEAGLViewController.h>
#include <framework/ZelGameControllerHandler.h>
#include <lang/Ptr.h>
#include <ui/Window.h>

namespace framework {

class Host;

class AppController {
public:
    // host is not owned and outlives the delegate; bundlePath is the main
    // bundle's folder. Becomes the platform application's delegate.
    AppController(Host& host, const std::string& bundlePath);
    // Tears down what applicationWillTerminate has not, then releases the rest.
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The platform application's delegate (the last one made that still lives).
    static AppController* sharedDelegate();

    // Connects the notification stand-ins to this delegate: push registration
    // results and payloads, and local notifications firing while running. Returns
    // the local notification that fell due while the program was not running,
    // read from the default application-data folder, which it sets first.
    std::optional<platform::LocalNotification> connectPlatformServices();

    // --- launch and start-up
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);
    void applicationDidFinishLaunching();
    bool openURL(const std::string& url, const std::string& sourceApplication);

    // --- notifications
    void didReceiveLocalNotification(const platform::LocalNotification& notification);
    // The token's bytes; nullopt stands for a nil token.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::optional<std::string>& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& description);
    void didReceiveRemoteNotification(const util::PlatformObject* payload);

    // --- orientation
    // Platform mask: 30 on a tablet, else 26 (no upside down).
    int supportedInterfaceOrientationsForWindow() const;
    bool isAllowedContextOrientation(int orientation) const;
    bool isAllowedDeviceOrientation(int deviceOrientation) const;
    bool isAllowedDeviceOrientation() const;
    // The main screen in pixels, portrait.
    platform::Rect getScreenBoundsInPortraitOrientation() const;
    // The device-rotation observer.
    void orientationChanged(int deviceOrientation);
    // Platform orientation 1, 2, 3, 4 -> 0, 2, 1, 3; anything else 0.
    static gr::Context::OrientationType toContextOrientation(int platformOrientation);

    platform::Window* window() const { return m_window.ptr(); }
    MyEAGLViewController* getViewController() const { return m_viewController.ptr(); }
    MyEAGLView* getView() const { return m_contentView.ptr(); }

    // --- life cycle and the frame loop
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillTerminate();
    void startUpdate();
    void stopUpdate();
    void updateCallback() { update(); }
    // One frame; returns at once while a frame runs or while there is no display link.
    void update();
    void present();
    bool isRenderActive();
    void render() {}

    Host& host() const { return host_; }
    gr::Context* context() const { return m_context.ptr(); }
    App* app() const { return m_app; }
    IOSOSInterface* os() const { return m_os.get(); }
    const App::Configuration& config() const { return m_config; }
    DisplayLink* displayLink() const { return m_displayLink.get(); }
    bool isUpdateAllowed() const { return m_allowUpdate; }
    // Frames that reached the application's update.
    long framesRun() const { return framesRun_; }

private:
    // The platform's default folders for the bundle (io::initDefaultFolders), each ending in "/".
    void setDefaultFolders();
    void teardown();
    void runFrame();
    // After an exception escaped a frame: the orderly end of the application,
    // then the exit hook with EXIT_FAILURE.
    void terminateAfterFailure();

    Host& host_;
    std::string bundlePath_;
    lang::Ptr<platform::Window> m_window;
    lang::Ptr<MyEAGLView> m_contentView;
    lang::Ptr<MyEAGLViewController> m_viewController;
    lang::Ptr<gr::Context> m_context;
    std::unique_ptr<DisplayLink> m_displayLink;
    int64_t m_oldtime = 0;  // microseconds of the boot clock at the previous frame
    App* m_app = nullptr;
    std::unique_ptr<IOSOSInterface> m_os;
    App::Configuration m_config;
    bool m_allowUpdate = false;
    bool m_insideUpdate = false;
    std::unique_ptr<ZelGameControllerHandler> m_gameControllerHandler;

    int rotationObserver_ = 0;
    bool servicesConnected_ = false;
    bool tornDown_ = false;
    long framesRun_ = 0;
};

// The rendering context's present function: presents through the delegate's view.
void presentCallback();

}  // namespace framework

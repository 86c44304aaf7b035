// The delegate's launch, start-up, opened URLs, notifications, orientation and
// teardown. The frame loop is in AppControllerLoop.cpp.
#include <framework/AppController.h>

#include <device/DeviceProfile.h>
#include <framework/GameHooks.h>
#include <framework/Host.h>
#include <io/AppFolders.h>
#include <io/DefaultFolders.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <notifications/LocalNotificationCenter.h>
#include <notifications/RemoteNotificationCenter.h>
#include <pf/LocalNotifications.h>
#include <pf/RemoteNotifications.h>
#include <util/Base16.h>
#include <util/PlatformObjectJSON.h>

namespace framework {

namespace {

// Not owned. The constructor sets it and the destructor clears it, so it is null whenever no
// delegate has been made or the latest one is gone; presentCallback tests for that before
// presenting.
AppController* delegateInstance = nullptr;

// Adds a slash only where one is missing: "/a/b" becomes "/a/b/", "/a/b/" stays as it is, and an
// empty path becomes "/".
std::string withSlash(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

}  // namespace

AppController::AppController(Host& host, const std::string& bundlePath) : host_(host), bundlePath_(bundlePath) {
    delegateInstance = this;
}

// After applicationWillTerminate the flag is set and the teardown is not repeated here. The view
// controller is released only here, since teardown leaves it alone. The shared pointer is cleared
// last, and only if it still names this object: when a newer delegate exists, destroying the older
// one must not unhook the newer.
AppController::~AppController() {
    if (!tornDown_) teardown();
    m_viewController = nullptr;
    if (delegateInstance == this) delegateInstance = nullptr;
}

AppController* AppController::sharedDelegate() { return delegateInstance; }

// The defaults must be worked out first, because the three setters that follow only read each path
// back and store it again with its closing slash. Running it twice, as a normal start does, adds
// no second slash.
void AppController::setDefaultFolders() {
    io::initDefaultFolders(bundlePath_);
    io::setAppDataPath(withSlash(io::getAppDataPath()));
    io::setCachePath(withSlash(io::getCachePath()));
    io::setBundlePath(withSlash(io::getBundlePath()));
}

std::optional<platform::LocalNotification> AppController::connectPlatformServices() {
    // The stand-ins keep their state in the application-data folder: it is set
    // before the first of them reads its file (the launch sets it again).
    setDefaultFolders();
    // Tells teardown that handlers holding this pointer are installed and have to be taken out
    // before the delegate goes.
    servicesConnected_ = true;
    platform::RemoteNotificationCenter::Handlers handlers;
    handlers.onToken = [this](const std::optional<std::string>& token) {
        didRegisterForRemoteNotificationsWithDeviceToken(token);
    };
    handlers.onFailure = [this](const std::string& d) { didFailToRegisterForRemoteNotificationsWithError(d); };
    handlers.onNotification = [this](const lang::Ptr<util::PlatformObject>& payload) {
        didReceiveRemoteNotification(payload.ptr());
    };
    platform::RemoteNotificationCenter::shared().setHandlers(handlers);
    // The callback serves notifications that fire from now on, while the returned one is already
    // due; runApplication passes that one on in the launch options, unless they already carry one.
    return platform::LocalNotificationCenter::shared().startDelivery(
        [this](const platform::LocalNotification& n) { didReceiveLocalNotification(n); });
}

// The options go to the game's hook before the application object exists, whereas a remote
// notification is delivered only after init has run, so that listeners registered there can
// receive it.
bool AppController::didFinishLaunchingWithOptions(const LaunchOptions& options) {
    host_.setBadgeNumber(0);
    // No settings bundle defaults exist in this system.
    handleAppSpecificLaunchingOptions(options);
    applicationDidFinishLaunching();
    if (options.remoteNotification) didReceiveRemoteNotification(options.remoteNotification.ptr());
    return true;
}

// Each step uses what the earlier ones made, so the order matters. No frame runs yet: the display
// link is created by startUpdate, when the application becomes active.
void AppController::applicationDidFinishLaunching() {
    m_displayLink.reset();
    m_allowUpdate = true;
    m_insideUpdate = false;

    const platform::Rect screen = getScreenBoundsInPortraitOrientation();
    const int screenWidth = static_cast<int>(static_cast<float>(screen.width));
    const int screenHeight = static_cast<int>(static_cast<float>(screen.height));

    // Made before the rotation observer and configureApp: the observer's callback ignores
    // rotations without it, and configureApp is handed the pointer.
    m_os.reset(new IOSOSInterface(this, gr::Context::ORIENTATION_0, std::string(), false));

    // An id of 0 means no observer, so running this start-up again does not register a second one.
    if (!rotationObserver_)
        rotationObserver_ = platform::addOrientationObserver([this](int o) { orientationChanged(o); });

    setDefaultFolders();

    const platform::DeviceProfile& device = platform::currentDevice();
    m_config.width = screenWidth;
    m_config.height = screenHeight;
    m_config.orientation = toContextOrientation(device.statusBarOrientation);

    configureApp(m_config, m_os.get());

    // Falls back to the first listed orientation when the current one is not allowed. For example,
    // status bar orientation 2 maps to ORIENTATION_2, which a phone refuses even if it is listed.
    // An empty list skips the check and keeps the orientation as configured.
    if (!m_config.autoOrientations.empty() && !isAllowedContextOrientation(m_config.orientation))
        m_config.orientation = m_config.autoOrientations.front();

    // The window and view are sized in points, while the configuration and the context get the
    // screen's pixels.
    const platform::Rect bounds{0.f, 0.f, device.widthPoints(), device.heightPoints()};
    m_window = new platform::Window(bounds);
    host_.createWindow(static_cast<int>(bounds.width), static_cast<int>(bounds.height));

    const std::vector<int> renderers = m_config.renderer;
    m_contentView = new MyEAGLView(host_, bounds, m_config.bits, m_config.depthbuffer, &renderers);
    m_viewController = new MyEAGLViewController(m_contentView, &m_config.autoOrientations);
    m_contentView->setRenderThread(m_config.renderThread);
    m_window->setRootViewController(m_viewController);

    // The present function takes no object, so it finds its way back to this delegate's view
    // through sharedDelegate.
    m_context = m_contentView->createContext(screenWidth, screenHeight,
                                             static_cast<gr::Context::OrientationType>(m_config.orientation),
                                             &presentCallback);
    m_viewController->setContext(m_context.ptr());

    m_gameControllerHandler.reset(new ZelGameControllerHandler());

    // The window lays its root view out for the start orientation, then appears.
    m_viewController->setInterfaceOrientation(static_cast<gr::Context::OrientationType>(m_config.orientation));
    m_window->makeKeyAndVisible();
    host_.showWindow();
    m_viewController->viewDidAppear();

    m_app = createApp(m_os.get(), m_context.ptr());
    // Kept apart from the creation so that m_app is already set if init reaches back into the
    // delegate.
    m_app->init();
}

// A URL arriving before the launch starts the application first. The application learns the source
// before it loads the URL, and listeners get the event only after loadFromURL has returned.
bool AppController::openURL(const std::string& url, const std::string& sourceApplication) {
    if (!m_app) applicationDidFinishLaunching();
    m_app->openedFromApplication(sourceApplication);
    m_app->loadFromURL(url);
    lang::event::EventProcessor::getDefault().dispatch(App::EVENT_LOAD_FROM_URL, url, sourceApplication);
    return true;
}

void AppController::didReceiveLocalNotification(const platform::LocalNotification& notification) {
    host_.setBadgeNumber(0);
    const std::string name = pf::LocalNotifications::getEventName(notification);
    // A notification without an event name clears the badge but reaches no listener.
    if (!name.empty()) pf::LocalNotifications::notifyListeners(name);
}

// The token is passed on as hexadecimal text, two characters per byte, so 32 bytes give 64
// characters. A nil token becomes an empty string.
void AppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::optional<std::string>& token) {
    pf::RemoteNotifications::notifyDeviceToken(token ? util::Base16::encode(*token) : std::string());
}

void AppController::didFailToRegisterForRemoteNotificationsWithError(const std::string& description) {
    lang::log::log("AppController", __FILE__, __func__, __LINE__, lang::log::ERROR,
                   "Push notification registration failed: %s", description.c_str());
}

void AppController::didReceiveRemoteNotification(const util::PlatformObject* payload) {
    host_.setBadgeNumber(0);
    pf::RemoteNotifications::notifyRemoteNotification(util::toJSONString(payload));
}

// Bits 1 to 4 stand for the four orientations: 2 + 4 + 8 + 16 = 30. Leaving out upside down, bit 2
// with the value 4, gives 26.
int AppController::supportedInterfaceOrientationsForWindow() const {
    return platform::currentDevice().isTablet() ? 30 : 26;
}

// An orientation must be in the configured list, so an empty list allows none; ORIENTATION_2 also
// needs a tablet.
bool AppController::isAllowedContextOrientation(int orientation) const {
    bool listed = false;
    for (gr::Context::OrientationType o : m_config.autoOrientations) listed = listed || o == orientation;
    if (!listed) return false;
    return orientation != gr::Context::ORIENTATION_2 || platform::currentDevice().isTablet();
}

bool AppController::isAllowedDeviceOrientation(int deviceOrientation) const {
    // The range test has to come before the conversion, which turns any other value into
    // ORIENTATION_0: a device lying face up (5) would otherwise count as portrait.
    if (deviceOrientation < 1 || deviceOrientation > 4) return false;
    return isAllowedContextOrientation(toContextOrientation(deviceOrientation));
}

bool AppController::isAllowedDeviceOrientation() const {
    return isAllowedDeviceOrientation(platform::currentDevice().deviceOrientation);
}

platform::Rect AppController::getScreenBoundsInPortraitOrientation() const {
    const platform::DeviceProfile& device = platform::currentDevice();
    return platform::Rect{0.f, 0.f, static_cast<float>(device.widthPixels), static_cast<float>(device.heightPixels)};
}

void AppController::orientationChanged(int deviceOrientation) {
    if (!isAllowedDeviceOrientation(deviceOrientation) || !m_os) return;
    m_os->setOrientation(toContextOrientation(deviceOrientation));
}

gr::Context::OrientationType AppController::toContextOrientation(int platformOrientation) {
    switch (platformOrientation) {
    case 2: return gr::Context::ORIENTATION_2;
    case 3: return gr::Context::ORIENTATION_1;
    case 4: return gr::Context::ORIENTATION_3;
    default: return gr::Context::ORIENTATION_0;
    }
}

// stopUpdate announces the deactivation to the application object, so it must run before teardown
// destroys that object. This can be called a second time when the exit hook returns after a failed
// frame; teardown then finds its pointers already cleared.
void AppController::applicationWillTerminate() {
    m_allowUpdate = false;
    if (!(m_os && m_os->isPaused())) stopUpdate();
    m_config = App::Configuration();
    teardown();
}

// Incoming callbacks are cut off first, then the frame driver, so nothing calls into objects being
// released. The application goes before the context and the OS interface because it was created
// with pointers to both.
void AppController::teardown() {
    tornDown_ = true;
    if (rotationObserver_) platform::removeOrientationObserver(rotationObserver_);
    rotationObserver_ = 0;
    if (servicesConnected_) {
        platform::RemoteNotificationCenter::shared().setHandlers(platform::RemoteNotificationCenter::Handlers());
        platform::LocalNotificationCenter::shared().stopDelivery();
        servicesConnected_ = false;
    }
    m_displayLink.reset();
    if (App::hasInstance()) App::destroyInstance();
    // A plain pointer to the instance just destroyed, cleared so that later null tests hold.
    m_app = nullptr;
    m_context = nullptr;
    m_os.reset();
    m_gameControllerHandler.reset();
    m_contentView = nullptr;
    // The host's window exists only if the start-up got as far as making m_window.
    if (m_window) host_.destroyWindow();
    m_window = nullptr;
}

}  // namespace framework

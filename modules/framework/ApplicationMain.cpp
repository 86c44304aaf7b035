#include <framework/ApplicationMain.h>

#include <framework/AppController.h>
#include <framework/DisplayLink.h>
#include <framework/ExitHook.h>
#include <framework/Host.h>

namespace framework {

int runApplication(Host& host, const RunOptions& options) {
    AppController delegate(host, options.bundlePath);
    LaunchOptions launch = options.launch;
    std::optional<platform::LocalNotification> due = delegate.connectPlatformServices();
    if (due && !launch.localNotification) launch.localNotification = due;

    delegate.didFinishLaunchingWithOptions(launch);
    delegate.applicationDidBecomeActive();
    if (!launch.url.empty()) delegate.openURL(launch.url, launch.sourceApplication);

    // A bounded run counts the host's refreshes, not the frames that reached the
    // application: an inactive application runs none, and its run still ends.
    long refreshes = 0;
    while (!host.isQuitRequested()) {
        if (options.maxFrames >= 0 && refreshes >= options.maxFrames) {
            host.requestQuit();
            break;
        }
        host.pumpEvents(delegate);
        if (host.isQuitRequested()) break;
        host.waitForRefresh();
        ++refreshes;
        RunLoop::main().displayRefresh();
    }
    delegate.applicationWillTerminate();
    exitProcess(0);
    return 0;
}

}  // namespace framework

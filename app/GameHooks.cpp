// The sample's start-up hooks, in place of the game's.
#include <framework/GameHooks.h>

#include <cstdlib>

#include <device/DeviceProfile.h>
#include <lang/Log.h>
#include <pf/LocalNotifications.h>
#include <util/PlatformObjectJSON.h>

#include "SampleApp.h"

namespace framework {

void configureApp(App::Configuration& config, OSInterface*) {
    config.autoOrientations.push_back(gr::Context::ORIENTATION_1);
    config.autoOrientations.push_back(gr::Context::ORIENTATION_3);
    config.renderer.push_back(gr::Context::PLATFORM_GLES2);
    config.width = 768;
    config.height = 1024;
    app::ResourceFolders& f = app::resourceFolders();
    f.data = "data";
    f.images = "images";
    f.fonts = "fonts";
    f.audio = "audio";
    f.localization = "localization";
    f.levels = "levels";
    f.scripts = "scripts";
    f.ipad = "ipad";
    f.shaders = "shaders";
    f.title = "Plumora";
}

App* createApp(OSInterface* os, gr::Context* context) { return new app::SampleApp(os, context); }

bool handleAppSpecificLaunchingOptions(const LaunchOptions& options) {
    // The launch-option keys exist from system version 4.0 on.
    if (std::atof(platform::currentDevice().systemVersion.c_str()) < 4.0) return false;
    app::LaunchRecord& record = app::launchRecord();
    if (options.location) {
        record.location = true;
    } else if (pf::LocalNotifications::isSupported() && options.localNotification) {
        record.localNotificationEvent = pf::LocalNotifications::getEventName(*options.localNotification);
    }
    if (options.remoteNotification) record.remoteNotificationJSON = util::toJSONString(options.remoteNotification.ptr());
    if (!record.localNotificationEvent.empty())
        lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "launched by local notification %s",
                       record.localNotificationEvent.c_str());
    if (!record.remoteNotificationJSON.empty())
        lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "launched by remote notification %s",
                       record.remoteNotificationJSON.c_str());
    return options.location || options.remoteNotification;
}

}  // namespace framework

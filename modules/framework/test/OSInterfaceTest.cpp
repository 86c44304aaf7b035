// The operating-system interface over a launched delegate.
#include "FrameworkTestSupport.h"

using framework::App;
using gr::Context;

namespace fwtest {
namespace {

using OSInterfaceTest = FrameworkTest;

// Setting the orientation the context already has must reach nobody. A real change swaps width and
// height between portrait and landscape, here from 768 by 1024 to 1024 by 768.
TEST_F(OSInterfaceTest, OrientationResizesOnlyOnAChange) {
    launch();
    framework::IOSOSInterface* os = controller->os();
    journal().clear();
    os->setOrientation(Context::ORIENTATION_0);  // what the context has
    EXPECT_FALSE(has("app.resolutionChanged"));
    EXPECT_FALSE(has("app.orientationChanged"));
    os->setOrientation(Context::ORIENTATION_3);
    EXPECT_EQ(os->getOrientation(), Context::ORIENTATION_3);
    EXPECT_EQ(controller->context()->getOrientation(), Context::ORIENTATION_3);
    EXPECT_EQ(controller->context()->getWidth(), 1024);
    EXPECT_EQ(controller->context()->getHeight(), 768);
    // The game hears about the new size first, so the size is already settled when it handles the
    // orientation.
    EXPECT_LT(indexOf("app.resolutionChanged"), indexOf("app.orientationChanged"));
    journal().clear();
    os->setOrientation(Context::ORIENTATION_1);  // landscape to landscape: same size, still announced
    EXPECT_EQ(controller->context()->getWidth(), 1024);
    EXPECT_TRUE(has("app.orientationChanged"));
}

// The two flags are opposites: switching the screen saver off means disabling the idle timer.
TEST_F(OSInterfaceTest, ScreenSaverFollowsTheIdleTimer) {
    launch();
    framework::IOSOSInterface* os = controller->os();
    os->setScreenSaverEnabled(false);
    EXPECT_TRUE(host->isIdleTimerDisabled());
    os->setScreenSaverEnabled(true);
    EXPECT_FALSE(host->isIdleTimerDisabled());
}

TEST_F(OSInterfaceTest, ResolutionGoesToTheContextAndTheGame) {
    launch();
    journal().clear();
    // A size unlike the screen's, so a context that kept its launch size would be noticed.
    controller->os()->setResolution(500, 600);
    EXPECT_EQ(controller->context()->getWidth(), 500);
    EXPECT_TRUE(has("app.resolutionChanged"));
}

}  // namespace
}  // namespace fwtest

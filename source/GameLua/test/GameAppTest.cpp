// The zoom steps of the application base.
#include <gtest/gtest.h>

#include "GameLuaFixture.h"

namespace gameluatest {
namespace {

TEST(GameApp, ZoomStepsEaseToTheNextLevelAndWrap) {
    RecordingOS os;
    TestApp app(&os);
    struct Case {
        float zoom;
        float target;
    };
    // Three levels from 1 to 2: 1, 1.5, 2.
    for (const Case& c : {Case{1.0f, 1.5f}, Case{1.4f, 2.0f}, Case{2.0f, 1.0f}, Case{1.76f, 1.0f}}) {
        SCOPED_TRACE(c.zoom);
        app.zoom = c.zoom;
        app.toggleZoomSteps(3, 1, 2);
        EXPECT_FLOAT_EQ(app.zoomTo, c.target);
        EXPECT_FLOAT_EQ(app.zoomFrom, c.zoom);
        EXPECT_EQ(app.zoomEasingTime, 0);
        EXPECT_EQ(app.zoomEasingDuration, 1.0f);
    }
    app.zoomEasingTime = -1;
    app.toggleZoomSteps(1, 1, 2);  // one level has no step: nothing starts
    EXPECT_EQ(app.zoomEasingTime, -1);
}

}  // namespace
}  // namespace gameluatest
